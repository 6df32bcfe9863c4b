# The listing's time against the occasion file's size, for the program and
# its baselines, from the figures' scan.tsv (data set 0: short fields, 1:
# realistic fields). Called by bench/run.sh as
#   gnuplot -e "data='.../scan.tsv'; output='.../scan_time.png'" bench/scan_time.gp
if (!exists("data")) data = 'bench/out/scan.tsv'
if (!exists("output")) output = 'bench/out/scan_time.png'
set terminal pngcairo enhanced size 900,560 font ",11"
set output output
set title "Listing a month with no records in it"
set logscale xy
set xlabel "records in the occasion file"
set ylabel "time (ms)"
set format x "10^{%L}"
set key top left
set grid
set autoscale xfix
set offsets graph 0.04, graph 0.04, 0, 0
plot data index 0 using 1:3 with linespoints lw 2 pt 7 lc 1 title "tamborix: start to menu, less the start pause (short fields)", \
     data index 0 using 1:4 with linespoints lw 2 pt 5 lc 2 title "tamborix: the record loop (short)", \
     data index 1 using 1:4 with linespoints lw 2 pt 4 lc 2 dt 2 title "tamborix: the record loop (realistic)", \
     data index 0 using 1:5 with linespoints lw 2 pt 9 lc 3 title "grep -c of the month (short)", \
     data index 1 using 1:5 with linespoints lw 2 pt 8 lc 3 dt 2 title "grep -c of the month (realistic)", \
     data index 0 using 1:8 with linespoints lw 2 pt 11 lc 4 title "memchr line scan (short)", \
     data index 0 using 1:7 with linespoints lw 2 pt 13 lc 7 title "cached read in 64 KiB blocks (short)"
