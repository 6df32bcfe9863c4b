#!/usr/bin/env bash
# Installs the Debian packages a set of jobs needs, as root directly or
# through sudo; packages already installed are left alone. Prints one line
# when it installs anything, and apt's own output only when that fails.
#
#   scripts/setup.sh [--run] [--test] [--real-terminals] [--linux-console] [--package]
#                    [package...]
#
#   --run             building and running the program
#   --test            that, and building and running the tests (the default)
#   --real-terminals  that, and the terminal emulators and X tools of the
#                     real-terminal tests and the sound server of the
#                     sound-server tests, each one the archive has; those
#                     tests skip whatever did not install
#   --linux-console   that, and QEMU, Debian's kernel and a static busybox for
#                     the test on the Linux console of a virtual machine
#                     (about 70 MB to download); it skips without them
#   --package         the Debian tools that build, lint, install and remove
#                     the package (tests/package/package_test.sh)
#   package...        more packages, for example a compiler for fuzzing
#
# A new dependency goes into the set of the job that needs it.
set -euo pipefail

run_packages=(cmake g++ make ccache pkg-config libasound2-dev libncurses-dev ncurses-base
              libical-dev libicu-dev)
test_packages=(libgtest-dev libgmock-dev libvterm-dev faketime tmux util-linux e2fsprogs
               clang-format python3-icalendar khal calcurse)
real_terminal_packages=(xvfb xterm alacritty kitty rxvt-unicode stterm imagemagick xdotool
                        fonts-dejavu-core pulseaudio pulseaudio-utils libasound2-plugins)
linux_console_packages=(qemu-system-x86 linux-image-amd64 busybox-static)
package_packages=(debhelper dpkg-dev fakeroot lintian man-db bash-completion)

packages=()
optional=()
chosen=""
while [ $# -gt 0 ]; do
    case $1 in
        --run) chosen=${chosen:-run} ;;
        --test) chosen=test ;;
        --real-terminals) chosen=test; optional+=("${real_terminal_packages[@]}") ;;
        --linux-console) chosen=test; optional+=("${linux_console_packages[@]}") ;;
        --package) packages+=("${package_packages[@]}") ;;
        -*) echo "setup.sh: unknown option $1" >&2; exit 2 ;;
        *) packages+=("$1") ;;
    esac
    shift
done
case ${chosen:-test} in
    run) packages+=("${run_packages[@]}") ;;
    test) packages+=("${run_packages[@]}" "${test_packages[@]}") ;;
esac

# One query for all of them: a second run must cost next to nothing.
not_installed() {
    [ $# -gt 0 ] || return 0
    local installed
    # dpkg-query fails when any of them is unknown, and still lists the rest.
    installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null |
                sed -n 's/^\([^ ]*\) install ok installed$/\1/p' || true)
    for p in "$@"; do
        grep -qxF "$p" <<<"$installed" || echo "$p"
    done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_optional < <(not_installed "${optional[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
log=$(mktemp "${TMPDIR:-/tmp}/tamborix-setup.XXXXXX")
trap 'rm -f "$log"' EXIT
apt_quietly() {
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "$@" >>"$log" 2>&1
}
install() { apt_quietly install -y -qq --no-install-recommends "$@"; }
failed() {
    echo "setup.sh: $1 failed; apt said:" >&2
    tail -n 20 "$log" >&2
    exit 1
}

wanted=("${missing[@]}" "${missing_optional[@]}")
echo "installing ${wanted[*]}"
apt_quietly update -qq || failed "apt-get update"
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}" || failed "installing ${missing[*]}"
if [ ${#missing_optional[@]} -gt 0 ] && ! install "${missing_optional[@]}"; then
    for p in "${missing_optional[@]}"; do
        install "$p" || echo "not installed: $p (the tests that need it skip)"
    done
fi
