#!/usr/bin/env bash
# A carrier's bill imported by the runner (remote_client --import-bill,
# through bench_report_command, the runner's own entry) as a whole process:
# read, hashed, parsed, checked, stored in one transaction, at level 9 as
# the workstation login;  vs  the floor, psql as a whole process as the same
# login at level 9, storing the same bill: the Bills row, \copy of the file
# into a temporary table, one INSERT … SELECT of its lines (the zone
# converted the same way), the totals, one transaction. Both sides take
# turns run by run; the bill is removed between runs (untimed). Medians of
# BENCH_RUNS runs (default 5) at BENCH_SIZES lines (default 10^5 and 10^6),
# and our process's peak memory (the largest of its runs).
#   bench/bill_import/bench_bill_import.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KALVO_BUILD_DIR:-$root/build}
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
runs=${BENCH_RUNS:-5}
sizes=${BENCH_SIZES:-"100000 1000000"}
cmake --build "$build" --target bench_report_command >/dev/null
bench_cluster bill_import
password=$(pg_random_password)
sql -d postgres <<<"CREATE ROLE bench_owner NOLOGIN; CREATE ROLE bench_ws LOGIN PASSWORD '$password';
CREATE DATABASE kalvo OWNER bench_owner;"
(umask 077; printf '127.0.0.1:%s:*:bench_ws:%s\n' "$port" "$password" >"$work/pgpass")
export PGPASSFILE="$work/pgpass"
owner() { PGOPTIONS='-c role=bench_owner -c client_min_messages=warning' sql -d kalvo "$@"; }
for f in schema alerts bills; do owner -f "$root/server/$f.sql" >/dev/null 2>&1; done
owner -v login=bench_ws -f "$root/server/roles.sql" >/dev/null 2>&1
owner -c "INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES (9, crypt('nine', gen_salt('bf', 4)));
INSERT INTO Bill_Formats (Format_Name, Time_Column, Number_Column, Duration_Column, Amount_Column,
  Rate_Column, Time_Zone) VALUES ('Bench', 'Start', 'Dialled', 'Seconds', 'Amount', 'Rate', 'Europe/Berlin');" >/dev/null
mkdir -p "$work/ws" "$work/config"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
(umask 077; mkdir -p "$XDG_RUNTIME_DIR")
printf '[Session]\nUser_Name=bench_ws\n' >"$work/ws/workstation.kvx"
(umask 077; echo nine >"$work/nine.pw")
ms() { date +%s%N; }

printf '%-10s %12s %12s %7s %10s\n' "lines" "ours (ms)" "psql (ms)" "ratio" "peak (MB)"
for n in $sizes; do
  file="$work/bill-$n.csv"
  awk -v n="$n" 'BEGIN {
    print "Start,Dialled,Seconds,Amount,Rate"
    for (i = 0; i < n; i++) {
      s = i % 2592000
      printf "2026-12-%02d %02d:%02d:%02d,0215%06d,%d,%d.%04d,Local\n",
        1 + int(s / 86400), int(s / 3600) % 24, int(s / 60) % 60, s % 60, i % 1000000, i % 900, i % 50, i % 10000
    }
  }' >"$file"
  ours=() floor=()
  : >"$work/peak"
  for run in $(seq "$runs"); do
    t0=$(ms)
    /usr/bin/time -f %M -a -o "$work/peak" "$build/bin/bench_report_command" "$work/ws" "$port" kalvo -- --import-bill "$file" --trunk T01 \
      --format Bench --level 9 --password-file "$work/nine.pw" >"$work/ours.out"
    t1=$(ms)
    ours+=($(( (t1 - t0) / 1000000 )))
    owner -c "TRUNCATE Bills CASCADE" >/dev/null
    t0=$(ms)
    psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U bench_ws -d kalvo -o /dev/null <<SQL
SELECT FROM SecurityRole_Level('nine');
BEGIN;
INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, File_Hash) VALUES ('Bench', 'T01', 'bill.csv', repeat('0', 64)) RETURNING Bill_ID \gset
CREATE TEMP TABLE f (t timestamp, num text, d integer, a numeric, r text) ON COMMIT DROP;
\copy f FROM '$file' csv header
INSERT INTO Bill_Lines (Bill_ID, Line_Number, Carrier_Time, Call_Time, NumberOut, Duration, Amount, TrunkNumber, Rate_Name)
  SELECT :bill_id, 1 + row_number() OVER (), t, (t AT TIME ZONE 'Europe/Berlin') AT TIME ZONE current_setting('TimeZone'), num, d, a, 'T01', r FROM f;
UPDATE Bills SET (Line_Count, Total_Amount) = (SELECT count(*), sum(Amount) FROM Bill_Lines WHERE Bill_ID = :bill_id) WHERE Bill_ID = :bill_id;
COMMIT;
SQL
    t1=$(ms)
    floor+=($(( (t1 - t0) / 1000000 )))
    check=$(owner -At -c "SELECT Line_Count FROM Bills")
    [ "$check" = "$n" ] || { echo "the floor stored $check lines, not $n" >&2; exit 1; }
    owner -c "TRUNCATE Bills CASCADE" >/dev/null
  done
  grep -q "^bill [0-9]*: $n lines stored, 0 skipped" "$work/ours.out" ||
    { echo "ours: $(cat "$work/ours.out")" >&2; exit 1; }
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$(printf '%s\n' "${floor[@]}" | median)
  peak=$(sort -n "$work/peak" | tail -1)
  printf '%-10s %12s %12s %7s %10s\n' "$n" "$a" "$b" "$(ratio "$a" "$b")" "$((peak / 1024))"
done
