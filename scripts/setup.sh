#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, as root directly
# or through sudo. Packages already installed are left alone.
# With --real-terminals it also installs the terminal emulators and X tools
# the real-terminal tests use, each one the archive has; those tests skip
# whatever did not install.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libasound2-dev libncurses-dev
          ncurses-base libvterm-dev faketime tmux util-linux e2fsprogs clang-format
          libical-dev python3-icalendar)
real_terminals=(xvfb xterm alacritty kitty rxvt-unicode stterm imagemagick xdotool fonts-dejavu-core)
optional=()
if [ "${1:-}" = --real-terminals ]; then optional=("${real_terminals[@]}"); shift; fi
packages+=("$@")

not_installed() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_optional < <(not_installed "${optional[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
install() { DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$@"; }
echo "installing: ${missing[*]} ${missing_optional[*]}"
"${as_root[@]}" apt-get update -qq
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"
if [ ${#missing_optional[@]} -gt 0 ] && ! install "${missing_optional[@]}"; then
    for p in "${missing_optional[@]}"; do
        install "$p" || echo "not installed: $p (the real-terminal tests that need it skip)"
    done
fi
