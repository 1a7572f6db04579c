#!/usr/bin/env bash
# N workstations on one server, headless: each one the program's own
# session, statements and listeners (bench_fleet.cpp) doing what an open,
# idle program does, beside a feed that writes calls as the rating program
# does and, for a share of them, a report an hour (the runner, a whole
# process). At each N, directly and (where pgbouncer is installed) through
# pgbouncer in session mode, with the live panel on its 5-second timer and
# told of new calls: the server's CPU, the live refresh's median and 99th
# percentile, the time from a call's commit to the workstations' grids
# holding it, and the server's connections.
#
# First, what an idle program really sends: the real remote_client, shown
# under Xvfb with the live panel, for BENCH_FLEET_OBSERVE seconds with the
# server's log_statement on for the workstation's login (statements after
# its start, counted by text).
#
#   bench/fleet/bench_fleet.sh            (after a build: cmake --build build)
#   BENCH_FLEET_SIZES="1 50 200 500" BENCH_FLEET_SECONDS=40 BENCH_FLEET_CALLS=100000
#   BENCH_FLEET_FEED=1 (calls a second) BENCH_FLEET_REPORTS=0.1 (the share of
#   workstations that run a report an hour) BENCH_FLEET_OBSERVE=30 (0: none)
#   BENCH_FLEET_ROUTES="direct pgbouncer" BENCH_FLEET_MODES="timer listen" BENCH_FLEET_RUNS=3
#   BENCH_FLEET_THREADS=16 (the threads the workstations share) BENCH_FLEET_INSERTS=1
#
# pgbouncer comes from Debian: apt-get install pgbouncer. Without it the
# pooled rows are left out.
set -euo pipefail
# Debian installs pgbouncer in /usr/sbin, which an ordinary user's PATH lacks.
PATH=$PATH:/usr/sbin:/sbin
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KALVO_BUILD_DIR:-$root/build}
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"

sizes=${BENCH_FLEET_SIZES:-"1 50 200 500"}
seconds=${BENCH_FLEET_SECONDS:-40}
calls=${BENCH_FLEET_CALLS:-100000}
feed=${BENCH_FLEET_FEED:-1}
reports=${BENCH_FLEET_REPORTS:-0.1}
observe=${BENCH_FLEET_OBSERVE:-30}
runs=${BENCH_FLEET_RUNS:-3}
routes=${BENCH_FLEET_ROUTES:-"direct pgbouncer"}
modes=${BENCH_FLEET_MODES:-"timer listen"}
[ -x "$build/bin/bench_fleet" ] || { echo "build bench_fleet first: cmake --build build --target bench_fleet" >&2; exit 1; }

work=$(mktemp -d /tmp/fleet-bench.XXXXXX)
chmod 755 "$work"
pids_to_stop=()
cleanup() {
  for p in "${pids_to_stop[@]}"; do kill "$p" 2>/dev/null || true; done
  pg_cluster_stop "$work/pg"
  [ -n "${BENCH_FLEET_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
port=$(pg_free_port)
pg_cluster_init "$work/pg" "$port"
# Room for every workstation, and the statements' times in the log.
pg_as_owner tee -a "$work/pg/data/postgresql.conf" >/dev/null <<CONF
max_connections = 700
log_line_prefix = '@@FL@@ %p %m '
CONF
pg_cluster_start "$work/pg"
sql() { pg_psql "$work/pg" "$port" "$@"; }
admin_pw=$(pg_random_password)
ws_pw=$(pg_random_password)
sql -d postgres <<<"CREATE ROLE kalvo_bench LOGIN SUPERUSER PASSWORD '$admin_pw';
CREATE ROLE kalvo_ws LOGIN PASSWORD '$ws_pw';
ALTER ROLE kalvo_bench SET client_min_messages = warning;"
sql -d postgres -c "CREATE DATABASE \"Kalvo\" OWNER kalvo_bench"
for f in schema alerts bills live_notify; do sql -d Kalvo -f "$root/server/$f.sql" >/dev/null; done
sql -d Kalvo -v calls="$calls" -f "$root/server/demo_data.sql" >/dev/null 2>&1
sql -d Kalvo -f "$root/server/demo_feed.sql" >/dev/null
sql -d Kalvo -v login=kalvo_ws -f "$root/server/roles.sql" >/dev/null
sql -d Kalvo -c "VACUUM ANALYZE" >/dev/null

pgb_port=""
if command -v pgbouncer >/dev/null && [[ " $routes " == *" pgbouncer "* ]]; then
  pgb_port=$(pg_free_port)
  mkdir -p "$work/pgb"
  # The workstation's login only, readable by the pooler's owner alone.
  (umask 077 && printf '"kalvo_ws" "%s"\n' "$ws_pw" >"$work/pgb/userlist.txt")
  cat >"$work/pgb/pgbouncer.ini" <<INI
[databases]
Kalvo = host=127.0.0.1 port=$port dbname=Kalvo
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $pgb_port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $work/pgb/userlist.txt
pool_mode = session
max_client_conn = 1000
default_pool_size = 600
; the server sessions of one run's workstations end before the next run
server_idle_timeout = 2
max_db_connections = 600
server_reset_query = SELECT Session_Logout(); CLOSE ALL; SET SESSION AUTHORIZATION DEFAULT; RESET ALL; DEALLOCATE ALL; UNLISTEN *; SELECT pg_advisory_unlock_all(); DISCARD PLANS; DISCARD TEMP; DISCARD SEQUENCES
ignore_startup_parameters = extra_float_digits
logfile = $work/pgb/pgbouncer.log
pidfile = $work/pgb/pgbouncer.pid
INI
  [ "$(id -u)" -ne 0 ] || chown -R postgres "$work/pgb"
  pg_as_owner pgbouncer -d -q "$work/pgb/pgbouncer.ini"
  for _ in $(seq 50); do [ -f "$work/pgb/pgbouncer.pid" ] && break; sleep 0.1; done
  pids_to_stop+=("$(cat "$work/pgb/pgbouncer.pid")")
fi
(umask 077 && printf '127.0.0.1:%s:*:kalvo_ws:%s\n127.0.0.1:%s:*:kalvo_ws:%s\n127.0.0.1:%s:*:kalvo_bench:%s\n' \
  "$port" "$ws_pw" "${pgb_port:-0}" "$ws_pw" "$port" "$admin_pw" >"$work/pgpass")
export PGPASSFILE="$work/pgpass"
unset admin_pw ws_pw

# The program folder of a workstation: the program, its settings files and
# the report templates; the server's address `$1`.
program_folder() {
  local dir=$1 at=$2
  mkdir -p "$dir"
  cp "$build/bin/remote_client" "$dir/"
  cp -r "$root/reports" "$dir/reports"
  printf '[ServerEngine_nxWinsockTransport]\r\nIP_Address=127.0.0.1\r\nIP_Address_List=%s\r\n' "$at" >"$dir/server_info.kvx"
  printf 'R\r\n15\r\n' >"$dir/mylocal.kvx"
  (umask 077 && printf '[Session]\r\nUser_Name=kalvo_ws\r\nPassFile=%s\r\n' "$PGPASSFILE" >"$dir/workstation.kvx")
  printf '\x01\x00' >"$dir/w_dashconfig.kvx"  # the live panel shown
}
program_folder "$work/prog" "127.0.0.1:$port"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME"
(umask 077 && mkdir -p "$XDG_RUNTIME_DIR")

postmaster=$(head -1 "$work/pg/data/postmaster.pid")
feed_call() { sql -d Kalvo -c "SELECT demo_feed_call()" >/dev/null; }

# observe_program LABEL: the real program, shown, $observe seconds after its
# start, one call fed every 10 s meanwhile; its statements counted.
observe_program() {
  local program offset idle_from idle_to
  sql -d postgres -c "ALTER ROLE kalvo_ws SET log_statement = 'all'" >/dev/null
  DISPLAY=":$display" "$work/prog/remote_client" >"$work/program.log" 2>&1 &
  program=$!
  pids_to_stop+=("$program")
  # The start's statements end within a few seconds; what follows is idle.
  sleep 8
  idle_from=$(stat -c %s "$work/pg/server.log")
  [ -n "${BENCH_FLEET_SHOT:-}" ] && DISPLAY=":$display" import -window root "$BENCH_FLEET_SHOT"
  for _ in $(seq $(( observe / 10 ))); do sleep 5; feed_call; sleep 5; done
  idle_to=$(stat -c %s "$work/pg/server.log")
  kill "$program" 2>/dev/null || echo "the program ended early: $(cat "$work/program.log")" >&2
  wait "$program" 2>/dev/null || true
  sql -d postgres -c "ALTER ROLE kalvo_ws RESET log_statement" >/dev/null
  echo "An open program, $1, over $observe s after its start with a call every 10 s (statements by text):"
  tail -c +"$((idle_from + 1))" "$work/pg/server.log" | head -c "$((idle_to - idle_from))" |
    python3 "$root/bench/fleet/idle_statements.py"
  echo
}
if [ "$observe" != 0 ]; then
  display=$(( 200 + RANDOM % 500 ))
  Xvfb ":$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  pids_to_stop+=("$!")
  sleep 1
  DISPLAY=":$display" openbox >/dev/null 2>&1 &
  pids_to_stop+=("$!")
  observe_program "told of new calls"
  sql -d Kalvo -c "DROP TRIGGER TelephoneCalls_Notify_Live ON TelephoneCalls" >/dev/null
  observe_program "on a server that does not tell of new calls (the 5-second timer)"
  sql -d Kalvo -f "$root/server/live_notify.sql" >/dev/null
fi

# What the notice of new calls costs the writers: single-row inserts over TCP
# (pgbench, each its own transaction) and a batch INSERT ... SELECT, with the
# trigger and without it, taking turns, medians of 5.
if [ "${BENCH_FLEET_INSERTS:-1}" != 0 ]; then
  notice() { sql -d Kalvo -c "ALTER TABLE TelephoneCalls $1 TRIGGER TelephoneCalls_Notify_Live" >/dev/null; }
  echo "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, NumberOut, TrunkNumber, Duration, CallCost) VALUES (localtimestamp(0) - random() * interval '30 days', 'O', '2001', '0115550100', '1', 60, 1.00);" >"$work/insert.sql"
  sql -d Kalvo -c "CREATE UNLOGGED TABLE bench_new AS SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC LIMIT $((calls / 10))" >/dev/null
  bulk="BEGIN; INSERT INTO TelephoneCalls SELECT * FROM bench_new; ROLLBACK;"
  single_on="" single_off="" bulk_on="" bulk_off=""
  for _ in 1 2 3 4 5; do
    for how in ENABLE DISABLE; do
      notice "$how"
      us=$(PGPASSFILE="$PGPASSFILE" "$PG_BIN/pgbench" -n -h 127.0.0.1 -p "$port" -U kalvo_bench -f "$work/insert.sql" \
        -t 2000 Kalvo 2>&1 | awk '/latency average/ {printf "%d", $4 * 1000}')
      ms=$(printf '\\timing on\n%s\n' "$bulk" | sql -d Kalvo -At | awk '/^Time:/ {n++; if (n == 2) print $2}')
      if [ "$how" = ENABLE ]; then single_on+="$us " bulk_on+="$ms "; else single_off+="$us " bulk_off+="$ms "; fi
    done
  done
  notice ENABLE
  # The rolled-back batches leave dead rows in the newest month, which the
  # live read would step over: gone before the workstations come.
  sql -d Kalvo -c "DROP TABLE bench_new" -c "VACUUM ANALYZE TelephoneCalls" >/dev/null
  med() { tr ' ' '\n' <<<"$1" | grep . | median; }
  echo "The notice of new calls on the insert path (with / without the trigger, medians of 5):"
  printf '  %-34s %10s %10s %6s\n' write "notice" "none" ratio
  printf '  %-34s %10s %10s %6s\n' "single INSERT us/call (pgbench)" "$(med "$single_on")" "$(med "$single_off")" \
    "$(ratio "$(med "$single_on")" "$(med "$single_off")" 3)"
  printf '  %-34s %10s %10s %6s\n' "batch INSERT of $((calls / 10)) ms" "$(med "$bulk_on")" "$(med "$bulk_off")" \
    "$(ratio "$(med "$bulk_on")" "$(med "$bulk_off")" 3)"
  echo
fi

echo "N workstations, each run $seconds s, a feed of $feed calls/s, a report an hour for $reports of them;"
echo "medians of $runs runs taking turns. CPU: % of one core (server: the postmaster and its backends)."
echo "read: the live refresh, sent to rows in the grid, ms. shown: a call's commit to a workstation's grid"
echo "holding it, ms. p99/1: the read's 99th percentile over that of one workstation alone (N = 1, told"
echo "of new calls: a read a call, so enough reads for a 99th percentile) on the same route; goal <= 3."
: >"$work/rows"
for round in $(seq "$runs"); do
  for route in $routes; do
    at=$port pooler=""
    if [ "$route" = pgbouncer ]; then
      [ -n "$pgb_port" ] || continue
      at=$pgb_port
      pooler=$(cat "$work/pgb/pgbouncer.pid")
    fi
    [ -d "$work/prog-$route" ] || program_folder "$work/prog-$route" "127.0.0.1:$at"
    for mode in $modes; do
      for n in $sizes; do
        line=$(QT_QPA_PLATFORM=offscreen "$build/bin/bench_fleet" "$at" "$n" "$seconds" "$mode" "$feed" \
          "$reports" "$port" "$postmaster" "$work/prog-$route" $pooler)
        echo "$route $mode $line" >>"$work/rows"
        sleep 2
      done
    done
  done
done
[ -z "${BENCH_FLEET_ROWS:-}" ] || cp "$work/rows" "$BENCH_FLEET_ROWS"
[ -n "$pgb_port" ] || [[ " $routes " != *" pgbouncer "* ]] ||
  echo "pgbouncer: not installed (apt-get install pgbouncer); its rows are left out"
python3 - "$work/rows" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    f = line.split()
    rows.setdefault((f[0], f[1], int(f[2])), []).append([float(x) for x in f[3:]])
def med(key, i):
    return statistics.median(r[i] for r in rows[key])
head = ("route", "mode", "N", "srv CPU", "pgb CPU", "reads/s", "read p50", "read p99", "p99/1",
        "shown50", "shown99", "conns", "reps", "failed")
fmt = "%-9s %-7s %5s %8s %7s %8s %8s %8s %6s %8s %8s %6s %5s %6s"
print(fmt % head)
for (route, mode, n) in sorted(rows, key=lambda k: (k[0], k[1] != "timer", k[2])):
    alone = (route, "listen", 1)
    one = med(alone, 4) if alone in rows else med((route, mode, 1), 4)
    m = [med((route, mode, n), i) for i in range(8)]
    reps = sum(r[8] for r in rows[(route, mode, n)])
    failed = sum(r[9] for r in rows[(route, mode, n)])
    print(fmt % (route, mode, n, "%.1f" % m[0], "%.1f" % m[1], "%.1f" % m[2], "%.2f" % m[3],
                 "%.2f" % m[4], "%.2f" % (m[4] / one if one else 0), "%.0f" % m[5], "%.0f" % m[6],
                 "%.0f" % m[7], "%d" % reps, "%d" % failed))
PY
