#!/usr/bin/env bash
# The Extension Detailed report (every call a line) at several numbers of
# calls in range, one process a run: time to the preview's first page, to
# the last page laid out and to the PDF written, and the process's peak
# memory, beside the report's final statement (its cursor's query, taken
# from the server's log of the first run) run plainly in an open psql
# session, every row read (psql holds them all).
#
#   bench/report_run/stream_bench.sh [BENCH_BINARY]
#   STREAM_SIZES="100000 1000000 2000000" STREAM_RUNS=3 KALVO_BUILD_DIR=build ...
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KALVO_BUILD_DIR:-$root/build}
binary=${1:-$build/bin/bench_report_run}
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"

sizes=${STREAM_SIZES:-"100000 1000000 2000000"}
runs=${STREAM_RUNS:-3}
report=${STREAM_REPORT:-ExtDetail}
work=$(mktemp -d /tmp/kalvo-stream-bench.XXXXXX)
chmod 755 "$work"
trap 'pg_cluster_stop "$work/pg"; rm -rf "$work"' EXIT
port=$(pg_free_port)
pg_cluster_init "$work/pg" "$port"
pg_cluster_start "$work/pg"
# Statement log entries the capture picks out (psql_floor.py).
pg_psql "$work/pg" "$port" -d postgres -c "ALTER SYSTEM SET log_line_prefix = '@@KB@@ %p '" \
  -c "SELECT pg_reload_conf()" >/dev/null
password=$(pg_random_password)
pg_psql "$work/pg" "$port" -d postgres <<<"CREATE ROLE kalvo_bench LOGIN SUPERUSER PASSWORD '$password';"
(umask 077 && printf '127.0.0.1:%s:*:kalvo_bench:%s\n' "$port" "$password" >"$work/pgpass")
export PGPASSFILE="$work/pgpass"
mkdir -p "$work/ws/reports"
printf '[Session]\nUser_Name=kalvo_bench\n' >"$work/ws/workstation.kvx"
printf 'R\n15\n' >"$work/ws/mylocal.kvx"
cp "$root/reports/"*.fr3 "$work/ws/reports/"

floor_py="$root/bench/report_run/psql_floor.py"

printf '%-10s %8s %14s %14s %10s %14s %10s %14s\n' calls pages "first page ms" "layout end ms" "PDF ms" "psql floor ms" "1st/floor" "peak RSS MiB"
for n in $sizes; do
  db="stream_$n"
  pg_psql "$work/pg" "$port" -d postgres -c "CREATE DATABASE $db OWNER kalvo_bench" >/dev/null
  pg_psql "$work/pg" "$port" -d "$db" -f "$root/server/schema.sql" >/dev/null
  pg_psql "$work/pg" "$port" -d "$db" -v calls="$n" -f "$root/server/demo_data.sql" >/dev/null 2>&1
  pg_psql "$work/pg" "$port" -d "$db" -c "VACUUM ANALYZE" >/dev/null
  out="$work/runs_$n"
  : >"$out"
  offset=$(stat -c %s "$work/pg/server.log")
  for _ in $(seq "$runs"); do
    QT_QPA_PLATFORM=offscreen "$binary" "$work/ws" "$port" "$db" kalvo_bench 1 "$report" 2>/dev/null >>"$out"
  done
  python3 "$floor_py" capture "$work/pg/server.log" "$offset" "$work/run.sql" "$work/final.sql"
  first=$(awk '/^first-page/ {print $2}' "$out" | median)
  # A build without the progressive preview lays everything out first.
  if grep -q '^layout-end' "$out"; then end=$(awk '/^layout-end/ {print $2}' "$out" | median); else end=$first; fi
  pdf=$(awk '/^pdf/ {print $2}' "$out" | median)
  pages=$(awk '/^pages/ {print $2}' "$out" | tail -1)
  rss=$(awk '/^peak-rss-kib/ {print $2}' "$out" | median)
  floor=$(python3 "$floor_py" session "$port" "$db" kalvo_bench "$runs" "$work/final.sql")
  ratio=$(awk -v a="$first" -v b="$floor" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
  printf '%-10s %8s %14s %14s %10s %14s %10s %14s\n' "$n" "$pages" "$first" "$end" "$pdf" "$floor" "$ratio" "$((rss / 1024))"
  pg_psql "$work/pg" "$port" -d postgres -c "DROP DATABASE $db" >/dev/null
done
