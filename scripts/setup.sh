#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, as root directly
# or through sudo. Packages already installed are left alone.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libasound2-dev libncurses-dev
          ncurses-base libvterm-dev faketime tmux util-linux e2fsprogs clang-format)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
