#!/usr/bin/env bash
# Sets up, builds and runs every test: a plain build, then the same suites
# under AddressSanitizer with UndefinedBehaviorSanitizer, then the threaded
# parts under ThreadSanitizer, then every fuzz target for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --real-terminals
jobs=$(nproc)

build_and_test() {
    local dir=$1 sanitize=$2; shift 2
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBORIX_SANITIZE="$sanitize" >/dev/null
    cmake --build "$dir" -j"$jobs"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"
}

echo "== formatting"
"$root/scripts/check-format.sh"
echo "== plain build"
build_and_test "$root/build" ""
echo "== address and undefined behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build_and_test "$root/build-asan" "address,undefined"
echo "== thread sanitizer"
TSAN_OPTIONS=halt_on_error=1 build_and_test "$root/build-tsan" "thread" -L "threads|e2e"
echo "== fuzzing, a bounded time per target"
"$root/scripts/fuzz.sh" "${TAMBORIX_FUZZ_SECONDS:-45}"
