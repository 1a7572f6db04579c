#!/usr/bin/env bash
# One month of calls in ever larger call tables, and on a streaming standby
# beside its primary. The month is this month so far (about BENCH_SCALE_MONTH
# calls, default 10^6); the table around it holds BENCH_SCALE_SIZES calls
# (default 3 x 10^7 and 10^7), then the month alone. Each statement through
# the program (its own windows and panels, in an open session) beside the
# its floor through psql in an open session (\timing or a marker line,
# every row read): a report's final statement (its cursor's query) run
# plainly, the chart's and the live panel's statements prepared once;
# medians of BENCH_SCALE_RUNS, and the ratio to the month-only table:
#   * the Extension Overview of the month ("Run Report" to the first page);
#   * the Extension Detailed report of the month to its first page (the
#     preview open) and on to its last page laid out, the latter beside psql
#     reading every row;
#   * the graph dashboard's This-Month extension chart;
#   * the live panel's refresh (30 rows), and in psql the same statement
#     (from the grid's oldest call on) PREPAREd once, and the plain read of
#     the newest 30 for comparison.
# At the largest size the disk has room for twice, a streaming standby of the server is made
# (same machine, own port, replication slot, replayed to the primary's WAL
# position before anything is timed) and the same figures are taken there,
# beside a second round on the primary; then one whole `remote_client
# --report` process each (bench_report_command: the runner's own entry, the
# settings folder's [Reports] Host=/Port= pointing at the standby) beside the
# same process reading from the primary.
#
# The table grows beyond what the generator makes by copies of its calls
# before this month moved 13, 26 ... months back (triggers on: the per-day
# summaries include them), and shrinks by dropping its oldest months
# (TelephoneCalls_Drop_Before) and deleting the oldest calls of the month
# left at the edge.
#
#   BENCH_SCALE_SIZES="30000000 10000000" BENCH_SCALE_RUNS=5 bench/partitions/bench_scale.sh
#   BENCH_SCALE_MONTH=1000000 BENCH_SCALE_REPLICA=1 BENCH_SCALE_WHOLE_RUNS=3 BENCH_SCALE_SPARE_GB=15
# At 10^7 calls or more the run waits for /tmp/kalvo-big.lock.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KALVO_BUILD_DIR:-$root/build}
sizes=${BENCH_SCALE_SIZES:-"30000000 10000000"}
month_calls=${BENCH_SCALE_MONTH:-1000000}
runs=${BENCH_SCALE_RUNS:-5}
replica=${BENCH_SCALE_REPLICA:-1}
whole_runs=${BENCH_SCALE_WHOLE_RUNS:-3}
live_runs=${BENCH_SCALE_LIVE_RUNS:-200}
largest=$(tr ' ' '\n' <<<"$sizes" | sort -n | tail -n 1)
if [ "$largest" -ge 10000000 ] && [ -z "${KALVO_BIG_LOCKED:-}" ]; then
  exec env KALVO_BIG_LOCKED=1 flock /tmp/kalvo-big.lock "$0" "$@"
fi
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
bin="$build/bin"
for b in bench_report_run bench_report_command bench_dashboards bench_live; do
  [ -x "$bin/$b" ] || { echo "bench_scale: $bin/$b is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kalvo-bench-scale.XXXXXX)
chmod 755 "$work"
standby_port=""
cleanup() {
  pg_cluster_stop "$work/standby" || true
  pg_cluster_stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT
port=$(pg_free_port)
pg_cluster_init "$work/pg" "$port"
pg_cluster_start "$work/pg"
# Statement log entries the report capture picks out (psql_floor.py); the
# standby inherits the setting with the base backup.
pg_psql "$work/pg" "$port" -d postgres -c "ALTER SYSTEM SET log_line_prefix = '@@KB@@ %p '" \
  -c "SELECT pg_reload_conf()" >/dev/null
password=$(pg_random_password)
pg_psql "$work/pg" "$port" -d postgres <<<"CREATE ROLE kalvo_bench LOGIN SUPERUSER REPLICATION PASSWORD '$password';
ALTER ROLE kalvo_bench SET client_min_messages = warning;"
(umask 077 && printf '127.0.0.1:%s:*:kalvo_bench:%s\n127.0.0.1:%s:replication:kalvo_bench:%s\n' \
  "$port" "$password" "$port" "$password" >"$work/pgpass")
export PGPASSFILE="$work/pgpass"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME"
(umask 077 && mkdir -p "$XDG_RUNTIME_DIR")
# The program's folder: templates and settings files, as scripts/bench makes it.
make_folder() {  # make_folder DIR [REPORTS_PORT]
  mkdir -p "$1/reports"
  cp "$root/reports/"*.fr3 "$1/reports/"
  printf '[Session]\nUser_Name=kalvo_bench\n' >"$1/workstation.kvx"
  [ -n "${2:-}" ] && printf '[Reports]\nHost=127.0.0.1\nPort=%s\n' "$2" >>"$1/workstation.kvx"
  printf '[ServerEngine_nxWinsockTransport]\nIP_Address=127.0.0.1\n' >"$1/server_info.kvx"
  printf 'R\n15\n' >"$1/mylocal.kvx"
}
make_folder "$work/ws"
q() { psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "${P:-$port}" -U kalvo_bench -d calls "$@"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
floor_py="$root/bench/report_run/psql_floor.py"

this_month=$(date +%Y-%m-01)
export BENCH_REPORT_FROM="$this_month 00:00" BENCH_REPORT_TO="$(date +%Y-%m-%d) 23:59"
month_where="CallDateTime >= '$this_month'::timestamp"

# The generator's count for a month of about month_calls: its share of the
# month, read from a small load.
pg_psql "$work/pg" "$port" -d postgres -c "CREATE DATABASE calls OWNER kalvo_bench" >/dev/null
pg_psql "$work/pg" "$port" -d calls -f "$root/server/schema.sql" >/dev/null
q -v calls=100000 -f "$root/server/demo_data.sql" >/dev/null 2>&1
share=$(q -At -c "SELECT count(*) FROM TelephoneCalls WHERE $month_where")
generate=$(( month_calls * 100000 / share ))
echo "Scale benchmark: this month ($this_month on) of about $month_calls calls; tables of $sizes calls, then the month alone; $runs runs"
t0=$(now_ms)
q -v calls="$generate" -f "$root/server/demo_data.sql" >/dev/null 2>&1
t1=$(now_ms)
echo "generated $generate calls in $(( (t1 - t0) / 1000 )) s ($(( generate * 1000 / (t1 - t0 + 1) )) calls/s)"
gen_first=$(q -At -c "SELECT min(CallDateTime) FROM TelephoneCalls")
columns=$(q -At -c "SELECT string_agg(column_name, ', ' ORDER BY ordinal_position) FROM information_schema.columns
  WHERE table_name = 'telephonecalls' AND column_name NOT IN ('telephonecallid', 'calldatetime')")

count_calls() { q -At -c "SELECT count(*) FROM TelephoneCalls"; }
# grow_to N: copies of the generated calls before this month, 13 months back
# for each round, the newest first, until the table holds N calls.
grow_to() {
  local n=$1 have need round=0 shift from cut
  have=$(count_calls)
  while [ "$have" -lt "$n" ]; do
    round=$((round + 1))
    shift="$((13 * round)) months"
    q -At -c "SELECT TelephoneCalls_Make_Partitions(('$gen_first'::timestamp - interval '$shift')::date)" >/dev/null
    need=$((n - have))
    # The oldest call of the copy: the need-th newest before this month.
    cut=$(q -At -c "SELECT CallDateTime FROM TelephoneCalls WHERE CallDateTime >= '$gen_first' AND CallDateTime < '$this_month'
      ORDER BY CallDateTime DESC LIMIT 1 OFFSET $((need - 1))")
    [ -n "$cut" ] || cut=$gen_first
    # One statement a month, so each transaction stays a month's size.
    for from in $(q -At -c "SELECT m::date FROM generate_series(date_trunc('month', '$cut'::timestamp),
        '$this_month'::timestamp - interval '1 month', interval '1 month') m ORDER BY m DESC"); do
      q -c "INSERT INTO TelephoneCalls (CallDateTime, $columns)
        SELECT CallDateTime - interval '$shift', $columns FROM TelephoneCalls
        WHERE CallDateTime >= greatest('$cut'::timestamp, '$from'::timestamp)
          AND CallDateTime < '$from'::timestamp + interval '1 month'"
    done
    have=$(count_calls)
  done
  q -c "VACUUM ANALYZE TelephoneCalls"
}
# shrink_to N: the oldest months dropped, the oldest calls of the month at
# the edge deleted, until the table holds N calls (or this month alone: 0).
shrink_to() {
  local n=$1 cut
  if [ "$n" -eq 0 ]; then
    q -At -c "SELECT TelephoneCalls_Drop_Before('$this_month')" >/dev/null
  else
    cut=$(q -At -c "SELECT CallDateTime FROM TelephoneCalls ORDER BY CallDateTime DESC LIMIT 1 OFFSET $((n - 1))")
    q -At -c "SELECT TelephoneCalls_Drop_Before(date_trunc('month', '$cut'::timestamp)::date)" >/dev/null
    q -c "DELETE FROM TelephoneCalls WHERE CallDateTime < '$cut'"
  fi
  q -c "VACUUM ANALYZE TelephoneCalls"
}

# The live panel's statement with the count the bench panel shows (30 rows).
live_sql="SELECT * FROM (SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT 30) AS Livedata ORDER BY CallDateTime, TelephoneCallID;"
declare -A fig
# timing_median PORT SQL...: psql's \timing of the last statement of each
# group, median over the runs, one session.
timing_median() {
  local p=$1 prep=$2 sql=$3 n=$4
  { echo 'SET client_min_messages = warning;'; [ -n "$prep" ] && echo "$prep"; echo '\timing on'
    for _ in $(seq "$n"); do echo "$sql"; done; } |
    P=$p q -o /dev/null | awk '/^Time:/ {print $2}' | median
}
# measure LABEL PORT [SQL_FROM]: every figure of one server, as
# fig[LABEL,what]. On the primary the reports' statements are taken from its
# log; on a standby (SQL_FROM: the primary's label) the report windows write
# to the primary and read from the standby, and psql replays the primary's.
measure() {
  local label=$1 p=$2 from=${3:-} name out offset sql
  for name in ExtOverview ExtDetail; do
    offset=$(stat -c %s "$work/pg/server.log")
    if [ -n "$from" ]; then
      out=$(BENCH_REPORT_NO_PDF=1 BENCH_REPORT_REPLICA_PORT=$p "$bin/bench_report_run" "$work/ws" "$port" calls \
        kalvo_bench "$runs" "$name" 2>/dev/null)
      # The audit entry goes to the primary; the standby gets the reads.
      sql="$work/$label.$name.final.sql"
      cp "$work/$from.$name.final.sql" "$sql"
    else
      out=$(BENCH_REPORT_NO_PDF=1 "$bin/bench_report_run" "$work/ws" "$p" calls kalvo_bench "$runs" "$name" 2>/dev/null)
      sql="$work/$label.$name.final.sql"
      python3 "$floor_py" capture "$work/pg/server.log" "$offset" "$work/$label.$name.sql" "$sql"
    fi
    fig[$label,$name]=$(echo "$out" | awk '$1 == "first-page" {print $2}')
    fig[$label,$name-end]=$(echo "$out" | awk '$1 == "layout-end" {print $2}')
    fig[$label,$name-pages]=$(echo "$out" | awk '$1 == "pages" {print $2}')
    fig[$label,$name-psql]=$(python3 "$floor_py" session "$p" calls kalvo_bench "$runs" "$sql")
  done
  out=$("$bin/bench_dashboards" "$p" calls kalvo_bench "$runs" 2>/dev/null)
  fig[$label,chart]=$(echo "$out" | awk '$1 == "This-Month" && $2 == "ExtUsage" {print $3}')
  fig[$label,chart-psql]=$("$bin/bench_dashboards" --prepared 4 1 "$runs" 2>/dev/null |
    P=$p q -A -o /dev/null | psql_time_median)
  out=$(BENCH_LIVE_WRITER_PORT=$port "$bin/bench_live" "$p" calls kalvo_bench "$live_runs" 0 2>/dev/null)
  fig[$label,live]=$(echo "$out" | awk '{print $1}')
  # The floor: the panel's own statement (from the grid's oldest call on),
  # prepared once; beside it, for the planning it saves, the plain read.
  fig[$label,live-psql]=$(live_floor_input "$live_runs" 30 | P=$p q -A -o /dev/null | psql_time_median)
  fig[$label,live-plain]=$(timing_median "$p" "" "$live_sql" "$live_runs")
  fig[$label,calls]=$(P=$p count_calls)
  fig[$label,month]=$(P=$p q -At -c "SELECT count(*) FROM TelephoneCalls WHERE $month_where")
}
row() {  # row LABEL SHOWN BASE
  local l=$1 b=$3 w
  printf '%-22s %10s %9s' "$2" "${fig[$l,calls]}" "${fig[$l,month]}"
  for w in ExtOverview ExtDetail ExtDetail-end chart live; do
    case $w in
      ExtDetail) printf ' %9s' "${fig[$l,$w]}" ;;  # its psql: all rows, beside the last page
      *) printf ' %9s %9s %5s' "${fig[$l,$w]}" "${fig[$l,${w%-end}-psql]}" \
        "$(ratio "${fig[$l,$w]}" "${fig[$l,${w%-end}-psql]}")" ;;
    esac
    [ -n "$b" ] && printf ' %5s' "$(ratio "${fig[$l,$w]}" "${fig[$b,$w]}")"
  done
  printf ' %9s\n' "${fig[$l,live-plain]}"
}
heading() {
  printf '%-22s %10s %9s' table calls month
  for w in overview detail-1st detail-end chart live; do
    if [ "$w" = detail-1st ]; then printf ' %9s' "$w"; else printf ' %9s %9s %5s' "$w" psql ratio; fi
    [ -n "$1" ] && printf ' %5s' "$2"
  done
  printf ' %9s\n' "plain"
}

# The standby: a base backup through its own slot, started on its own
# port, then waited for until it has replayed all the primary has written.
start_standby() {
  standby_port=$(pg_free_port)
  local t0 t1 target
  t0=$(now_ms)
  pg_standby_init "$work/standby" "$port" "$standby_port" kalvo_bench
  printf '127.0.0.1:%s:*:kalvo_bench:%s\n' "$standby_port" "$(awk -F: -v p="$port" '$2 == p && $3 == "*" {print $5}' "$PGPASSFILE")" >>"$PGPASSFILE"
  pg_cluster_start "$work/standby"
  target=$(q -At -c "SELECT pg_current_wal_lsn()")
  until [ "$(P=$standby_port q -At -c "SELECT pg_last_wal_replay_lsn() >= '$target'::pg_lsn" 2>/dev/null)" = t ]; do sleep 1; done
  t1=$(now_ms)
  echo "standby on port $standby_port: base backup, start and replay in $(( (t1 - t0) / 1000 )) s;" \
    "$(P=$standby_port q -At -c "SELECT pg_is_in_recovery()") in recovery; $(du -sh "$work/standby/data" | cut -f1)"
}
stop_standby() {
  pg_cluster_stop "$work/standby"
  rm -rf "$work/standby"
  q -c "SELECT pg_drop_replication_slot('standby_$standby_port')" >/dev/null
}
standby_reads() { P=$standby_port q -At -c "SELECT tup_returned + tup_fetched FROM pg_stat_database WHERE datname = 'calls'"; }
# whole NAME ARGS...: one runner process exec to exit, median of the runs,
# reading from the primary and (its settings folder naming it) the standby.
whole() {
  local name=$1; shift
  local side folder before
  before=$(standby_reads)
  for side in primary standby; do
    folder="$work/ws-$side"
    fig[whole,$name,$side]=$(python3 "$floor_py" whole "$whole_runs" "$bin/bench_report_command" "$folder" "$port" calls \
      -- --report "$name" --range This-Month "$@" --pdf "$work/$side.$name.pdf")
  done
  printf '  %-20s primary %9s ms  standby %9s ms  ratio %s  (%s pages)\n' "$name" "${fig[whole,$name,primary]}" \
    "${fig[whole,$name,standby]}" "$(ratio "${fig[whole,$name,standby]}" "${fig[whole,$name,primary]}")" \
    "$(pdfinfo "$work/standby.$name.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')"
  # The standby's runs did read there.
  echo "  rows the standby returned meanwhile: $(( $(standby_reads) - before ))"
}

labels=()
for n in $(tr ' ' '\n' <<<"$sizes" | sort -rn) 0; do
  if [ "$n" -gt 0 ] && [ "$(count_calls)" -lt "$n" ]; then
    t0=$(now_ms); grow_to "$n"; t1=$(now_ms)
    echo "grew to $(count_calls) calls in $(( (t1 - t0) / 1000 )) s"
  else
    t0=$(now_ms); shrink_to "$n"; t1=$(now_ms)
    echo "shrank to $(count_calls) calls in $(( (t1 - t0) / 1000 )) s"
  fi
  echo "database: $(q -At -c "SELECT pg_size_pretty(pg_database_size('calls'))"); free: $(df -h --output=avail "$work" | tail -n 1)"
  measure "p$n" "$port"
  labels+=("p$n")
  # The standby at the largest size whose copy leaves BENCH_SCALE_SPARE_GB
  # (default 15) free on the disk; a smaller one otherwise.
  if [ -z "${replica_label:-}" ] && [ "$replica" = 1 ] && [ "$(( $(df -k --output=avail "$work" | tail -n 1) -
      $(pg_as_owner du -sk "$work/pg/data" | cut -f1) ))" -gt "$(( ${BENCH_SCALE_SPARE_GB:-15} * 1048576 ))" ]; then
    start_standby
    measure "s$n" "$standby_port" "p$n"
    measure "q$n" "$port"
    make_folder "$work/ws-primary"
    make_folder "$work/ws-standby" "$standby_port"
    echo
    echo "Whole remote_client --report processes, This-Month, PDF, exec to exit (median of $whole_runs):"
    whole extension-overview
    whole extension-detail
    stop_standby
    replica_label=$n
  fi
done
base=p0

echo
echo "ms, medians; psql: the final statement in an open psql session (the Detailed: every row"
echo "read, beside its last page laid out); ratio: ours / psql; x1: ours / the month-only table's;"
echo "live psql: the panel's statement prepared once; plain: the newest 30 read plainly, psql"
heading 1 x1
for l in "${labels[@]}"; do
  n=${l#p}
  row "$l" "$([ "$n" = 0 ] && echo "month only" || echo "$n")" "$base"
done
if [ -n "${replica_label:-}" ]; then
  echo
  echo "Standby beside its primary, $replica_label calls (primary measured again after the standby)"
  heading 1 "s/p"
  row "q$replica_label" "primary" "q$replica_label"
  row "s$replica_label" "standby" "q$replica_label"
fi
