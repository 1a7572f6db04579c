# shellcheck shell=bash
# Figures of the benchmarks, sourced by each of them.

# bench_cluster NAME: a private server for one benchmark, in a new folder
# $work (/tmp/kalvo-bench-NAME.*) on a free $port, stopped and removed at
# exit; sql runs psql on it. Needs scripts/lib/pgcluster.sh.
bench_cluster() {
  work=$(mktemp -d "/tmp/kalvo-bench-$1.XXXXXX")
  chmod 755 "$work"
  trap 'pg_cluster_stop "$work/pg"; rm -rf "$work"' EXIT
  port=$(pg_free_port)
  pg_cluster_init "$work/pg" "$port"
  pg_cluster_start "$work/pg"
}
sql() { pg_psql "$work/pg" "$port" "$@"; }

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# ratio A B [DIGITS]: A / B with DIGITS decimals (2), 0 where B is not above 0.
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN {printf "%.*f", d, (b > 0) ? a / b : 0}'; }

# The live panel's refresh as the panel sends it once its grid holds its
# calls: the prepared read from the grid's oldest call on ($1 the count,
# $2 the oldest call's time shown).
live_since_prepare="PREPARE live_since(bigint, timestamp) AS SELECT Livedata.*, EXISTS (SELECT FROM Alerts WHERE Alerts.TelephoneCallID = Livedata.TelephoneCallID) AS Raised_Alert FROM (SELECT * FROM TelephoneCalls WHERE CallDateTime >= \$2::timestamp ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT \$1::bigint) AS Livedata ORDER BY CallDateTime, TelephoneCallID;"
# The oldest of the newest COUNT calls, into psql's variable "oldest" (untimed).
live_oldest_gset() {
  printf '%s\n' '\timing off'
  echo "SELECT min(CallDateTime) AS oldest FROM (SELECT CallDateTime FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT $1) AS s \\gset"
}
# live_floor_input RUNS COUNT [INSERT]: psql input for the live floor: the
# statement prepared once and planned once (one generic plan, not compiled,
# as the panel's session plans it), then RUNS EXECUTEs from the grid's
# oldest call on, each alone under \timing. With INSERT (a statement, "#" the run's number)
# a new call is written before each read, untimed, and the oldest moves on
# after it as the grid's does.
live_floor_input() {
  local runs=$1 count=$2 insert=${3:-} i
  echo "SET plan_cache_mode = force_generic_plan; SET jit = off;"
  echo "$live_since_prepare"
  live_oldest_gset "$count"
  for i in $(seq "$runs"); do
    if [ -n "$insert" ]; then echo "${insert//#/$i}"; fi
    printf '%s\n' '\timing on'
    echo "EXECUTE live_since($count, :'oldest');"
    printf '%s\n' '\timing off'
    if [ -n "$insert" ]; then live_oldest_gset "$count"; fi
  done
}
# The median of psql's "Time:" lines on standard input, in ms.
psql_time_median() { awk '/^Time:/ {print $2}' | median; }
