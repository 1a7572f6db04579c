#!/usr/bin/env bash
# The live records window with a large count over a seeded TelephoneCalls,
# beside the same statements prepared once in psql (\timing: send to last row in).
#   bench/live/bench_live_records.sh PORT DATABASE USER [COUNT] [RUNS]
# The database must hold the schema and calls (server/demo_data.sql seeds
# them); the password comes from libpq's password file, as for the program.
# Prints: first page ms (ours, psql, ratio), and with the grid drawn; row count ms; the jump to the
# oldest row (ours, psql of the jump statement, psql of a plain OFFSET);
# the jump to the middle; the most rows held; resident KiB before and after
# a drag through the whole list.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KALVO_BUILD_DIR:-$root/build}
port=$1 db=$2 user=$3 count=${4:-1000000} runs=${5:-5}
cmake --build "$build" --target bench_live_records >/dev/null

# The window runs its pages as prepared statements: the floor is the same
# statement PREPAREd once and EXECUTEd (its values written in, so the plan
# is the best one for them).
psql_ms() {  # median of the \timing lines of RUNS EXECUTEs of a statement prepared once
  { echo "PREPARE floor AS ${1%;};"; echo '\timing on'; for _ in $(seq "$runs"); do echo "EXECUTE floor;"; done; } |
    psql -X -q -A -h 127.0.0.1 -p "$port" -U "$user" -d "$db" -o /dev/null |
    awk '/^Time:/ {print $2}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

page=200
first_sql="SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT $page;"
key=$(psql -X -At -h 127.0.0.1 -p "$port" -U "$user" -d "$db" -F ' ' -c \
  "SELECT CallDateTime, TelephoneCallID FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT 1")
at="${key% *}" id="${key##* }"
rows=$(psql -X -At -h 127.0.0.1 -p "$port" -U "$user" -d "$db" -c \
  "SELECT least($count, count(*)) FROM TelephoneCalls")
depth=$(( rows - 1 - (rows - 1) % page ))
jump_sql="WITH later AS (SELECT count(*) AS n FROM TelephoneCalls WHERE CallDateTime = '$at'::timestamp AND TelephoneCallID > $id), depth AS (SELECT CallDateTime AS t FROM TelephoneCalls WHERE CallDateTime <= '$at'::timestamp ORDER BY CallDateTime DESC OFFSET $depth + (SELECT n FROM later) LIMIT 1), newer AS (SELECT count(*) AS n FROM TelephoneCalls WHERE CallDateTime > (SELECT t FROM depth) AND CallDateTime <= '$at'::timestamp) SELECT * FROM TelephoneCalls WHERE CallDateTime <= (SELECT t FROM depth) ORDER BY CallDateTime DESC, TelephoneCallID DESC OFFSET $depth + (SELECT n FROM later) - (SELECT n FROM newer) LIMIT $page;"
if [ "$rows" -lt "$count" ]; then
  # Every call is shown: the window counts the oldest page from the oldest call.
  jump_sql="WITH depth AS (SELECT CallDateTime AS t FROM TelephoneCalls WHERE CallDateTime >= '-infinity' ORDER BY CallDateTime OFFSET 0 LIMIT 1), older AS (SELECT count(*) AS n FROM TelephoneCalls WHERE CallDateTime < (SELECT t FROM depth) AND CallDateTime >= '-infinity') SELECT * FROM TelephoneCalls WHERE CallDateTime >= (SELECT t FROM depth) ORDER BY CallDateTime, TelephoneCallID OFFSET 0 - (SELECT n FROM older) LIMIT $(( rows - depth ));"
fi
offset_sql="SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC OFFSET $depth LIMIT $page;"

first_floor=$(psql_ms "$first_sql")
jump_floor=$(psql_ms "$jump_sql")
offset_floor=$(psql_ms "$offset_sql")
read -r first painted counted top middle held rss_before rss_after < <(QT_QPA_PLATFORM=offscreen \
  "$build/bin/bench_live_records" "$port" "$db" "$user" "$count" "$runs")
ratio=$(awk -v a="$first" -v b="$first_floor" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')

printf 'Live records, count %s over %s rows shown (ms are medians of %s runs)\n' "$count" "$rows" "$runs"
printf '%-28s %10s %10s %8s\n' "" ours psql ratio
printf '%-28s %10s %10s %8s\n' "first page (Go to rows)" "$first" "$first_floor" "$ratio"
printf '%-28s %10s\n' "  and the grid drawn" "$painted"
printf '%-28s %10s\n' "row count known" "$counted"
printf '%-28s %10s %10s %8s\n' "jump to the oldest row" "$top" "$jump_floor" \
  "$(awk -v a="$top" -v b="$jump_floor" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')"
printf '%-28s %10s %10s\n' "  (plain OFFSET instead)" "" "$offset_floor"
printf '%-28s %10s\n' "jump to the middle" "$middle"
printf '%-28s %10s\n' "most rows held" "$held"
printf '%-28s %10s %10s\n' "RSS KiB before/after drag" "$rss_before" "$rss_after"
