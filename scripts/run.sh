#!/usr/bin/env bash
# Sets up, builds and runs the program in the current directory, where it
# keeps its occasion file TAMBORIX.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tamborix >/dev/null
exec "$root/build/src/app/tamborix"
