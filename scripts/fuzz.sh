#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, replays every saved regression
# input, then runs all targets at the same time, each for a bounded time on a
# copy of its corpus (the corpora in the repository are never written).
# Fails when a target does not build, or crashes, leaks, hangs or runs out of
# memory; the inputs that did it are kept under build-fuzz/runs/<name>/artifacts/.
# A target's own libFuzzer flags (such as a bound on the input length) are
# in tests/fuzz/flags/<name>, if any.
#
#   scripts/fuzz.sh [seconds per target, default 45] [target names...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-45}
shift || true
build=$root/build-fuzz
fuzz_dir=$root/tests/fuzz

"$root/scripts/setup.sh" clang-16 libclang-rt-16-dev
. "$root/scripts/build_settings.sh"

(cd "$root" && cmake --preset fuzz "${launcher[@]}" >/dev/null)

# The targets are those the fuzz directory's CMake lists.
mapfile -t all_targets < "$build/fuzz_targets.txt"
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets found" >&2
    exit 1
fi
failed=()
built=()
for t in "${targets[@]}"; do
    if cmake --build "$build" -j"$jobs" --target "$t" >"$build/build-$t.log" 2>&1; then
        built+=("$t")
    else
        echo "$t: does not build; see $build/build-$t.log"
        failed+=("$t (build)")
    fi
done
targets=("${built[@]}")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

binary_of() { find "$build/tests/fuzz" -maxdepth 1 -type f -name "$1" -perm -u+x | head -n1; }

# Inputs that once crashed a target must keep passing.
echo "== regression inputs"
for t in "${targets[@]}"; do
    name=${t%_fuzz}
    dir=$fuzz_dir/regressions/$name
    [ -d "$dir" ] || continue
    mapfile -t inputs < <(find "$dir" -type f | sort)
    [ ${#inputs[@]} -gt 0 ] || continue
    if "$(binary_of "$t")" "${inputs[@]}" >"$build/regressions-$name.log" 2>&1; then
        echo "$t: ${#inputs[@]} regression inputs pass"
    else
        echo "$t: a regression input fails; see $build/regressions-$name.log"
        failed+=("$t (regression)")
    fi
done

echo "== fuzzing ${seconds}s each, all at once"
pids=()
for t in "${targets[@]}"; do
    name=${t%_fuzz}
    run=$build/runs/$name
    rm -rf "$run"
    mkdir -p "$run/corpus" "$run/artifacts"
    if [ -d "$fuzz_dir/corpus/$name" ]; then cp -R "$fuzz_dir/corpus/$name/." "$run/corpus/"; fi
    own_flags=()
    if [ -f "$fuzz_dir/flags/$name" ]; then
        # read fails on a line without a line end, though it takes the line in
        read -r -a own_flags <"$fuzz_dir/flags/$name" || true
    fi
    (
        cd "$run"
        exec "$(binary_of "$t")" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            "${own_flags[@]}" -print_final_stats=1 -artifact_prefix="$run/artifacts/" \
            "$run/corpus" >"$run/log" 2>&1
    ) &
    pids+=($!)
done

for i in "${!targets[@]}"; do
    t=${targets[$i]}
    run=$build/runs/${t%_fuzz}
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -n1)
    inputs=$(find "$run/corpus" -type f | wc -l)
    if [ "$status" -eq 0 ]; then
        echo "$t: ${runs:-?} runs, corpus now $inputs inputs, no failure"
    else
        echo "$t: FAILED (status $status) after ${runs:-?} runs; log $run/log"
        find "$run/artifacts" -type f -printf '    input kept: %p\n'
        grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$run/log" | sed 's/^/    /' || true
        failed+=("$t")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "== failed: ${failed[*]}"
    exit 1
fi
echo "== all fuzz targets passed"
