#!/usr/bin/env bash
# Installs what building and running need, builds the program in build-run
# and runs it in the current directory, where it keeps its occasion file
# TAMBORIX. Arguments go to the program (scripts/run.sh --mute). One line per
# step; the build shows its progress as a bar on a terminal. Every line of
# the script's own goes to standard error, so that standard output is the
# program's alone (scripts/run.sh --export-ics > birthdays.ics). When
# everything is in place the program starts at once.
#
#   JOBS=2 scripts/run.sh   # build with at most 2 parallel jobs (default:
#                           # every core); ccache is used when installed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-run
program=$build/src/app/tamborix

"$root/scripts/setup.sh" --run >&2
. "$root/scripts/build_settings.sh"

log=$build/last-build.log
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "configuring the build in build-run" >&2
    mkdir -p "$build"
    (cd "$root" && cmake --preset program "${launcher[@]}") >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi

# Passes the build's output into its log. Announces the build at its first
# compile or link (an up-to-date build stays silent) and, on a terminal,
# draws make's own "[ NN%]" figures as one bar that redraws itself, all on
# standard error.
follow_build() {
    local line percent filled width=30 announced=""
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        [[ $line =~ ^\[\ *([0-9]+)%\]\ (Building|Linking) ]] || continue
        [ -n "$announced" ] || { echo "building tamborix" >&2; announced=yes; }
        [ -t 2 ] || continue
        percent=${BASH_REMATCH[1]}
        filled=$((percent * width / 100))
        printf '\r  [%-*s] %3d%%' "$width" "$(printf '%*s' "$filled" '' | tr ' ' '#')" \
            "$percent" >&2
    done
    if [ -n "$announced" ] && [ -t 2 ]; then printf '\r%*s\r' $((width + 10)) '' >&2; fi
}

# Nothing of the program's sources newer than the program: it is up to date
# (make's own test, by timestamps) and starts without asking the build.
up_to_date() {
    [ -x "$program" ] && [ -z "$(cd "$root" && find src CMakeLists.txt CMakePresets.json \
        -newer "$program" -print -quit)" ]
}

if ! up_to_date; then
    : >"$log"
    set +e
    (cd "$root" && cmake --build --preset program -j"$jobs") 2>&1 | follow_build
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -ne 0 ]; then
        grep -E -A3 '(^|: )(fatal )?error:|CMake Error|\] Error [0-9]' "$log" | head -n 40 >&2
        echo "run.sh: the build failed; the whole log is build-run/last-build.log" >&2
        exit 1
    fi
fi

echo "starting tamborix in $(pwd)" >&2
exec "$program" "$@"
