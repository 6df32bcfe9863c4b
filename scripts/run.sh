#!/usr/bin/env bash
# Installs what building and running need, builds the program in build-run
# and runs it in the current directory, where it keeps its occasion file
# TAMBORIX. Arguments go to the program (scripts/run.sh --mute). One line per
# step; the build shows its progress as a bar on a terminal. When everything
# is in place the program starts at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-run
program=$build/src/app/tamborix

"$root/scripts/setup.sh" --run

log=$build/last-build.log
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "configuring the build in build-run"
    mkdir -p "$build"
    (cd "$root" && cmake --preset program) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi

# Passes the build's output into its log. Announces the build at its first
# compile or link (an up-to-date build stays silent) and, on a terminal,
# draws make's own "[ NN%]" figures as one bar that redraws itself.
follow_build() {
    local line percent filled width=30 announced=""
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        [[ $line =~ ^\[\ *([0-9]+)%\]\ (Building|Linking) ]] || continue
        [ -n "$announced" ] || { echo "building tamborix"; announced=yes; }
        [ -t 1 ] || continue
        percent=${BASH_REMATCH[1]}
        filled=$((percent * width / 100))
        printf '\r  [%-*s] %3d%%' "$width" "$(printf '%*s' "$filled" '' | tr ' ' '#')" "$percent"
    done
    if [ -n "$announced" ] && [ -t 1 ]; then printf '\r%*s\r' $((width + 10)) ''; fi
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
    (cd "$root" && cmake --build --preset program -j"$(nproc)") 2>&1 | follow_build
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -ne 0 ]; then
        grep -E -A3 '(^|: )(fatal )?error:|CMake Error|\] Error [0-9]' "$log" | head -n 40 >&2
        echo "run.sh: the build failed; the whole log is build-run/last-build.log" >&2
        exit 1
    fi
fi

echo "starting tamborix in $(pwd)"
exec "$program" "$@"
