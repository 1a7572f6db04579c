# Figures of the benchmarks, sourced by each of them.

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# ratio A B [DIGITS]: A / B with DIGITS decimals (2), 0 where B is not above 0.
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN {printf "%.*f", d, (b > 0) ? a / b : 0}'; }
