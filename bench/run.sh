#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them: the
# micro-benchmarks of the reader and the renderer, the figures of the whole
# program against their baselines, and the plots of the listing's time and
# of the commands' times beside their floors.
# Everything lands in bench/out/. Nothing fails on a number.
#
#   bench/run.sh            the full run (a few minutes after the build)
#   bench/run.sh --quick    smaller files, one run each, no count-up to 200
# Other options go to tamborix_figures (--sizes 1000,10000 --repetitions 5
# --idle-seconds 10 --only start,files,screen,idle,export,commands,add).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
out=$root/bench/out

min_time=0.5
for argument in "$@"; do
    if [ "$argument" = --quick ]; then min_time=0.1; fi
done

"$root/scripts/setup.sh" libbenchmark-dev gnuplot-nox remind time

mkdir -p "$out"
echo "building in $build (log: $out/build.log)"
if ! { (cd "$root" && cmake --preset bench) &&
       cmake --build "$build" -j"$(nproc)" --target tamborix tamborix_exchange_helper title_only tamborix_figures micro_reader micro_renderer micro_transliteration micro_tally micro_cards import_figure
     } >"$out/build.log" 2>&1; then
    tail -n 30 "$out/build.log"
    exit 1
fi

echo "== micro-benchmarks"
"$build/bench/micro_reader" --benchmark_min_time="$min_time" | tee "$out/micro_reader.txt"
"$build/bench/micro_renderer" --benchmark_min_time="$min_time" | tee "$out/micro_renderer.txt"
"$build/bench/micro_transliteration" --benchmark_min_time="$min_time" |
    tee "$out/micro_transliteration.txt"
"$build/bench/micro_tally" --benchmark_min_time="$min_time" | tee "$out/micro_tally.txt"
"$build/bench/micro_cards" --benchmark_min_time="$min_time" | tee "$out/micro_cards.txt"

echo "== the import of 1,000 cards"
"$build/bench/import_figure" --out "$out" | tee "$out/import_figure.txt"

echo "== figures of the whole program"
"$build/bench/tamborix_figures" --out "$out" "$@" | tee "$out/figures.txt"

# A plot only where its figures ran (--only may leave a data file empty).
plot() {
    if grep -q '^[0-9]' "$out/$1.tsv" 2>/dev/null; then
        gnuplot -e "data='$out/$1.tsv'; output='$out/$2.png'" "$root/bench/$2.gp"
    fi
}
plot scan scan_time
plot commands commands_time
echo "table: $out/results.md   plots: $out/scan_time.png $out/commands_time.png"
