# Cost of reading listings against their size, from bench/listing_cost.tsv
# (columns: benchmark, bytes, milliseconds).
set terminal pngcairo size 900,560 font "sans,11"
set output ARG2
set title "Reading git branch -vv listings: time against size (log-log)"
set xlabel "input size (bytes)"
set ylabel "time per pass (ms)"
set logscale xy
set format x "%.0e"
set format y "%g"
set grid
set key top left
set datafile separator "\t"
plot ARG1 using 2:(strcol(1) eq "parseListing" ? $3 : 1/0) with linespoints lw 2 pt 7 title "parseGoneBranches, 10k-1M lines", \
     ARG1 using 2:(strcol(1) eq "matchListingLines" ? $3 : 1/0) with linespoints lw 2 pt 5 title "matcher alone, 10k-1M lines", \
     ARG1 using 2:(strcol(1) eq "matchLongLine" ? $3 : 1/0) with linespoints lw 2 pt 9 title "matcher, one line of 1 KB-10 MB", \
     ARG1 using 2:(strcol(1) eq "matchLongName" ? $3 : 1/0) with linespoints lw 2 pt 11 title "matcher, one name of 1 KB-10 MB", \
     ARG1 using 2:($2 / 500e6 * 1e3) with lines dt 2 lc rgb "gray" title "500 MB/s"
