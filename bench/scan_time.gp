# The listing's time against the occasion file's size, for the program and
# its baselines, from the figures' scan.tsv. Called by bench/run.sh as
#   gnuplot -e "data='.../scan.tsv'; output='.../scan_time.png'" bench/scan_time.gp
if (!exists("data")) data = 'bench/out/scan.tsv'
if (!exists("output")) output = 'bench/out/scan_time.png'
set terminal pngcairo enhanced size 900,560 font ",11"
set output output
set title "Listing a month with no records in it"
set logscale xy
set xlabel "records in the occasion file (about 34 bytes each)"
set ylabel "time (ms)"
set format x "10^{%L}"
set key top left
set grid
set autoscale xfix
set offsets graph 0.04, graph 0.04, 0, 0
# Linear growth through the record loop's largest point, for reference.
stats data using 1:4 nooutput
linear(x) = STATS_max_y * x / STATS_max_x
plot data using 1:3 with linespoints lw 2 pt 7 title "tamborix: start to menu, less the start pause", \
     data using 1:4 with linespoints lw 2 pt 5 title "tamborix: the record loop alone", \
     data using 1:5 with linespoints lw 2 pt 9 title "grep -c of the month", \
     data using 1:6 with linespoints lw 2 pt 11 title "cat FILE > /dev/null (the limit)", \
     linear(x) with lines dt 2 lc rgb "gray40" title "linear growth"
