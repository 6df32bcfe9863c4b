#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the committed tree (HEAD),
# lints it, installs it on this machine, uses it as a user would and removes
# it again, then checks that no file of it remains. Without root it builds
# and lints only; a machine that already has the package is left alone.
#
#   tests/package/package_test.sh        # JOBS=N limits the build's jobs
#
# Status 0 when everything passed, 1 otherwise. The machine is left as it
# was, whatever fails: the package is removed on every way out.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/tamborix-package.XXXXXX")
installed_here=0
failures=0

cleanup() {
    if [ "$installed_here" = 1 ] && dpkg-query -W tamborix >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq --purge tamborix >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
check_equal() {  # what, expected, actual
    if [ "$2" != "$3" ]; then
        fail "$1"
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /'
    fi
}

# The package's version follows the project's.
project_version=$(sed -n 's/^project(tamborix VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
package_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
check_equal "debian/changelog's version is the project's with a Debian revision" \
    "$project_version" "${package_version%-*}"
arch=$(dpkg --print-architecture)
deb=$work/tamborix_${package_version}_$arch.deb

git -C "$root" archive --prefix=tamborix/ HEAD | tar -C "$work" -xf - || exit 1
if ! (cd "$work/tamborix" &&
      DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b) \
    >"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log" | sed 's/^/    /'
    echo "FAILED: dpkg-buildpackage"
    exit 1
fi
echo "built $(basename "$deb")"
# The suite needs terminals and minutes; the package builds the programs only.
if grep -q -E 'Building CXX object (tests|bench)/' "$work/build.log"; then
    grep -m 3 -E 'Building CXX object (tests|bench)/' "$work/build.log" | sed 's/^/    /'
    fail "the package's build built tests or benchmarks"
fi

lintian_tags=$(lintian --info --pedantic "$work"/tamborix_"${package_version}"_"$arch".changes 2>/dev/null)
errors_and_warnings=$(grep -E '^[EW]: ' <<<"$lintian_tags")
check_equal "lintian: no error and no warning" "" "$errors_and_warnings"
echo "lintian: $(grep -c -E '^[IP]: ' <<<"$lintian_tags") info and pedantic tags"

# Exactly these files; nothing of the build, the tests or the benchmarks.
check_equal "the package's files" "\
./usr/bin/tamborix
./usr/libexec/tamborix/tamborix-exchange
./usr/share/bash-completion/completions/tamborix
./usr/share/doc/tamborix/README.md.gz
./usr/share/doc/tamborix/changelog.Debian.gz
./usr/share/doc/tamborix/copyright
./usr/share/lintian/overrides/tamborix
./usr/share/man/man1/tamborix.1.gz" \
    "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)"

# The hardening lintian does not see: both programs bound at once, with
# their relocations read-only.
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
for program in usr/bin/tamborix usr/libexec/tamborix/tamborix-exchange; do
    grep -q BIND_NOW <<<"$(readelf -d "$unpacked/$program")" || fail "$program is not bound now"
    grep -q GNU_RELRO <<<"$(readelf -l "$unpacked/$program")" || fail "$program has no RELRO"
done

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the installation is not tried"
    [ "$failures" -eq 0 ]
    exit
fi
if [[ $(dpkg-query -W -f='${Status}' tamborix 2>/dev/null) == *' installed' ]]; then
    echo "tamborix is installed already: the installation is not tried, to leave it as it is"
    [ "$failures" -eq 0 ]
    exit
fi

installed_here=1
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/install.log" 2>&1; then
    sed 's/^/    /' "$work/install.log" | tail -n 20
    echo "FAILED: apt-get install"
    exit 1
fi
mapfile -t package_paths < <(dpkg -L tamborix)

check_equal "tamborix --version" "tamborix $project_version" "$(/usr/bin/tamborix --version)"
man_page=/usr/share/man/man1/tamborix.1.gz
if [ -e "$man_page" ]; then
    check_equal "man -w tamborix" "$man_page" "$(man -w tamborix 2>&1)"
else
    echo "man pages are not installed on this machine (dpkg's path-exclude): man -w is not tried"
fi

home=$work/birthdays
mkdir "$home"
printf '"ANN SMITH","12/22","BIRTHDAY"\r\n"LUCY GRAY","02/31","BIRTHDAY"\r\n' >"$home/TAMBORIX"
marker=' '
[ "$(date +%m/%d)" = 12/22 ] && marker='*'
expected_list=$(printf '%s %s  %-34s%s' "$marker" 12/22 "ANN SMITH" BIRTHDAY)
check_equal "tamborix --list 12" "$expected_list" "$(cd "$home" && /usr/bin/tamborix --list 12)"
# The program finds its helper in ../libexec/tamborix beside /usr/bin.
check_equal "tamborix --export-ics: one event" 1 \
    "$(cd "$home" && /usr/bin/tamborix --export-ics 2>/dev/null | grep -c '^BEGIN:VEVENT')"
check_equal "tamborix -C DIR --list 12, from another directory" "$expected_list" \
    "$(cd / && /usr/bin/tamborix -C "$home" --list 12)"

"$root/tests/package/completion_test.sh" /usr/share/bash-completion/completions/tamborix >/dev/null ||
    fail "the installed completion"
# bash-completion's loader finds the completion by the command's name.
check_equal "the completion, loaded on demand" "complete -F _tamborix tamborix" \
    "$(bash -c '. /usr/share/bash-completion/bash_completion
                __load_completion tamborix; complete -p tamborix' 2>&1)"

# A plain removal, as the README says: the package has no configuration
# files, so nothing of it may stay behind, not even dpkg's record of it.
if ! DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tamborix \
    >"$work/remove.log" 2>&1; then
    sed 's/^/    /' "$work/remove.log" | tail -n 20
    fail "apt-get remove"
fi
left=()
for path in "${package_paths[@]}"; do
    [ "$path" = /. ] && continue
    # A directory other packages share (/usr/bin) stays, and belongs to them.
    if [ -e "$path" ] && ! { [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; }; then
        left+=("$path")
    fi
done
check_equal "files left after the removal" "" "$(printf '%s\n' "${left[@]}")"
check_equal "dpkg's record of the package after the removal" "" \
    "$(dpkg-query -W -f='${Status}' tamborix 2>/dev/null)"

[ "$failures" -eq 0 ] && echo "the package: built, linted, installed, used and removed"
[ "$failures" -eq 0 ]
