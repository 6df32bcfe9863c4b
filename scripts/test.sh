#!/usr/bin/env bash
# Sets up, builds and runs every test, in phases: the formatting check, a
# plain build, the same suites under AddressSanitizer with
# UndefinedBehaviorSanitizer, the threaded and end-to-end suites under
# ThreadSanitizer, every fuzz target for a bounded time, then the Debian
# package built, linted, installed and removed (tests/package/package_test.sh).
#
# Each phase prints one line when it starts and one when it ends (passed,
# failed, time); of the tests only a failing one's whole output is shown.
# The last line counts over all phases: "N passed, M failed". The status is
# 0 only when nothing failed. Every phase's full output stays in a log in its
# build directory.
#
#   TAMBORIX_TEST_PHASES="plain tsan" scripts/test.sh   # only these phases
#   TAMBORIX_FUZZ_SECONDS=10 scripts/test.sh            # shorter fuzzing
#   JOBS=4 scripts/test.sh      # at most 4 parallel build jobs and tests
#                               # (default: every core)
#
# Every build goes through ccache when it is installed (setup.sh installs
# it), so that a second run compiles only what changed; its cache is
# ccache's own (~/.cache/ccache, or CCACHE_DIR).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --real-terminals --linux-console --package || exit 1
. "$root/scripts/build_settings.sh"
export JOBS=$jobs  # for fuzz.sh

phases=" ${TAMBORIX_TEST_PHASES:-formatting plain asan tsan fuzz package} "
wanted() { [[ $phases == *" $1 "* ]]; }

all_passed=0
all_failed=0
phase=""
phase_started=0

begin_phase() {
    phase=$1
    phase_started=$SECONDS
    echo "$phase: $2"
}

end_phase() {
    local passed=$1 failed=$2 seconds=$((SECONDS - phase_started))
    all_passed=$((all_passed + passed))
    all_failed=$((all_failed + failed))
    printf '%s: %d passed, %d failed (%dm%02ds)\n' "$phase" "$passed" "$failed" \
        $((seconds / 60)) $((seconds % 60))
}

# The whole output of each test that did not pass, from ctest's
# --output-on-failure log; passed and skipped tests stay out.
failed_test_output() {
    awk '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
            show = ($0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /\*\*\*Skipped/)
            gsub(/ \.\.\.+/, " ")
            if (show) print
            next
        }
        /^ *Start +[0-9]+: / { show = 0; next }
        /^[0-9]+% tests passed/ { show = 0 }
        show { print "    " $0 }
    ' "$1"
}

# Configures, builds and tests through a preset of CMakePresets.json, which
# holds each build's options and each test run's filter and environment.
build_and_test() {
    local name=$1 preset=$2 dir=$3 about=$4
    local build_log=$dir/test-build.log test_log=$dir/test-ctest.log
    begin_phase "$name" "$about"
    mkdir -p "$dir"
    if ! { cmake --preset "$preset" "${launcher[@]}" && cmake --build --preset "$preset" -j"$jobs"; } \
        >"$build_log" 2>&1; then
        grep -E -A4 '(^|: )(fatal )?error:|CMake Error|\] Error [0-9]' "$build_log" |
            head -n 60 | sed 's/^/    /'
        echo "    the build failed; whole log: ${build_log#"$root"/}"
        end_phase 0 1
        return
    fi
    ctest --preset "$preset" -j"$jobs" >"$test_log" 2>&1
    local counts failed total
    counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' \
        "$test_log" | tail -n 1)
    if [ -z "$counts" ]; then
        tail -n 20 "$test_log" | sed 's/^/    /'
        echo "    ctest gave no summary; whole log: ${test_log#"$root"/}"
        end_phase 0 1
        return
    fi
    read -r failed total <<<"$counts"
    if [ "$failed" -gt 0 ]; then
        failed_test_output "$test_log"
        echo "    whole log: ${test_log#"$root"/}"
    fi
    end_phase $((total - failed)) "$failed"
}

if wanted formatting; then
    begin_phase formatting "every C++ file against .clang-format"
    if format_output=$("$root/scripts/check-format.sh" 2>&1); then
        end_phase 1 0
    else
        printf '%s\n' "$format_output" | head -n 40 | sed 's/^/    /'
        end_phase 0 1
    fi
fi

cd "$root" || exit 1
if wanted plain; then
    build_and_test plain plain "$root/build" "building in build, running every suite"
fi
if wanted asan; then
    build_and_test asan sanitizers "$root/build-asan" \
        "building in build-asan with AddressSanitizer and UndefinedBehaviorSanitizer, running every suite"
fi
if wanted tsan; then
    build_and_test tsan thread-sanitizer "$root/build-tsan" \
        "building in build-tsan with ThreadSanitizer, running the threaded and end-to-end suites"
fi

if wanted fuzz; then
    fuzz_seconds=${TAMBORIX_FUZZ_SECONDS:-45}
    fuzz_log=$root/build-fuzz/test-fuzz.log
    mkdir -p "$root/build-fuzz"
    begin_phase fuzz "every fuzz target for ${fuzz_seconds} s, all at once"
    "$root/scripts/fuzz.sh" "$fuzz_seconds" >"$fuzz_log" 2>&1
    fuzz_status=$?
    fuzz_passed=$(grep -c ': .* no failure$' "$fuzz_log")
    fuzz_failed=$(grep -c -E ': (FAILED|does not build|a regression input fails)' "$fuzz_log")
    if [ "$fuzz_status" -ne 0 ]; then
        sed 's/^/    /' "$fuzz_log" | tail -n 60
        [ "$fuzz_failed" -gt 0 ] || fuzz_failed=1
    fi
    end_phase "$fuzz_passed" "$fuzz_failed"
fi

if wanted package; then
    package_log=$root/build/test-package.log
    mkdir -p "$root/build"
    begin_phase package "the Debian package from HEAD: built, linted, installed, run, removed"
    if JOBS=$jobs "$root/tests/package/package_test.sh" >"$package_log" 2>&1; then
        end_phase 1 0
    else
        grep -E '^(FAILED|    )' "$package_log" | head -n 40 | sed 's/^/    /'
        echo "    whole log: ${package_log#"$root"/}"
        end_phase 0 1
    fi
fi

echo "$all_passed passed, $all_failed failed"
[ "$all_failed" -eq 0 ]
