# The commands' times against the occasion file's size, each beside its
# floor, from the figures' commands.tsv (realistic fields). Called by
# bench/run.sh as
#   gnuplot -e "data='.../commands.tsv'; output='.../commands_time.png'" bench/commands_time.gp
if (!exists("data")) data = 'bench/out/commands.tsv'
if (!exists("output")) output = 'bench/out/commands_time.png'
set terminal pngcairo enhanced size 900,620 font ",11"
set output output
set title "The commands and the add, and their floors, realistic fields"
set logscale xy
set xlabel "records in the occasion file"
set ylabel "time (ms)"
set format x "10^{%L}"
set key top left
set grid
set autoscale xfix
set offsets graph 0.04, graph 0.04, 0, 0
set datafile missing "?"
set yrange [0.05:*]
plot data using 1:3 with linespoints lw 2 pt 7 lc 1 title "--list, an empty month", \
     data using 1:4 with linespoints lw 2 pt 6 lc 1 dt 2 title "--list, a month with records", \
     data using 1:5 with linespoints lw 1 pt 1 lc 1 dt 3 title "grep -c of the month", \
     data using 1:6 with linespoints lw 2 pt 5 lc 2 title "--upcoming 30", \
     data using 1:7 with linespoints lw 2 pt 9 lc 3 title "--export-ics", \
     data using 1:8 with linespoints lw 1 pt 2 lc 2 dt 3 title "grep -c of every record", \
     data using 1:9 with linespoints lw 2 pt 11 lc 4 title "--import of 1,000 cards", \
     data using 1:10 with linespoints lw 1 pt 3 lc 4 dt 3 title "cp + fsync of the imported file", \
     data using 1:11 with linespoints lw 2 pt 13 lc 7 title "one add", \
     data using 1:12 with linespoints lw 1 pt 4 lc 7 dt 3 title "durable append of one line"
