#!/usr/bin/env bash
# Matching a carrier's bill against the calls (Bill_Match) beside its floor,
# the plain join of the bill's lines with the calls on trunk, number and the
# time window, read whole (count(*)), both in an open psql session.
#
# The calls: CALLS of them spread evenly over ten months (month tables), a
# tenth inbound on a second trunk, numbers from a pool of 20 000. The bill:
# LINES lines for the sixth month on the first trunk: a line for each of its
# outbound calls (up to LINES), its start moved by -5 to +5 s and its
# duration by -2 to +2 s, and the rest half duplicates, half calls never
# made. The numbers are written as the calls hold them, so the floor's plain
# equality finds the same pairs that the match's number keys find.
# Each run of ours matches the bill afresh (its earlier matches deleted,
# untimed), as after an import. Alternating runs, ours then the floor,
# BENCH_RUNS of each (default 5);
# medians in ms and the ratio.
#   bench/bills/bench_bills.sh                      (10^5/10^6 and 10^6/10^7)
#   bench/bills/bench_bills.sh 100000:1000000       (LINES:CALLS ...)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
sizes=${*:-100000:1000000 1000000:10000000}
runs=${BENCH_RUNS:-5}
bench_cluster bills

printf '%-8s %-9s %-8s %-8s %10s %10s %7s\n' lines calls matched joined "ours ms" "floor ms" ratio
for size in $sizes; do
  lines=${size%%:*} calls=${size##*:}
  db=bills_$lines
  sql -d postgres -c "CREATE DATABASE $db" >/dev/null
  sql -d "$db" -f "$root/server/schema.sql" >/dev/null
  sql -d "$db" -f "$root/server/alerts.sql" >/dev/null 2>&1
  sql -d "$db" -f "$root/server/bills.sql" >/dev/null
  sql -d "$db" -v ON_ERROR_STOP=1 -q <<SQL >/dev/null
SET client_min_messages = warning;
SET max_parallel_workers_per_gather = 4;
SELECT TelephoneCalls_Make_Partitions(date '2026-01-01');
SELECT format('DROP INDEX %I', indexname) FROM pg_indexes
WHERE tablename = 'telephonecalls' AND schemaname = current_schema() \gexec
ALTER TABLE TelephoneCalls DISABLE TRIGGER USER;
INSERT INTO TelephoneCalls (TelephoneCallID, CallDateTime, CallDate, CallType, NumberOut,
                            Duration, CallCost, CallCost_VAT, TrunkNumber)
SELECT g, t, t::date, CASE WHEN g % 10 = 0 THEN 'I' ELSE 'O' END,
       '011' || lpad(((hashint8(g) & 2147483647) % 20000)::text, 7, '0'),
       5 + (g * 7919) % 900, ((g * 7919) % 900) * 0.01, ((g * 7919) % 900) * 0.0115,
       CASE WHEN g % 10 = 0 THEN 'T2' ELSE 'T1' END
FROM generate_series(1::bigint, $calls) g,
     LATERAL (SELECT timestamp '2026-01-01'
                     + floor((g - 1) * (extract(epoch FROM interval '303 days') / $calls))
                       * interval '1 second' AS t) s;
ALTER TABLE TelephoneCalls ENABLE TRIGGER USER;
CREATE INDEX TelephoneCalls_ByCallDateTime ON TelephoneCalls (CallDateTime, TelephoneCallID);
CREATE INDEX TelephoneCalls_ByTrunkNumber ON TelephoneCalls (TrunkNumber, CallDateTime);
INSERT INTO Bill_Formats (Format_Name, Time_Column, Number_Column, Duration_Column, Amount_Column)
VALUES ('bench', 'Start', 'Number', 'Seconds', 'Charge');
INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, File_Hash)
VALUES ('bench', 'T1', 'bench.csv', repeat('0', 64));
CREATE TEMP TABLE billed AS
SELECT row_number() OVER (ORDER BY CallDateTime, TelephoneCallID) AS n, CallDateTime, NumberOut,
       Duration, CallCost
FROM TelephoneCalls
WHERE CallDateTime >= '2026-06-01' AND CallDateTime < '2026-07-01' AND TrunkNumber = 'T1'
  AND CallType = 'O'
ORDER BY CallDateTime, TelephoneCallID LIMIT $lines;
INSERT INTO Bill_Lines (Bill_ID, Line_Number, Carrier_Time, Call_Time, NumberOut, Duration,
                        Amount, TrunkNumber)
SELECT 1, 1 + n, t, t, NumberOut, Duration + (n % 5)::integer - 2, CallCost, 'T1'
FROM (SELECT b.*, CallDateTime + ((n % 11) - 5) * interval '1 second' AS t FROM billed b) x;
INSERT INTO Bill_Lines (Bill_ID, Line_Number, Carrier_Time, Call_Time, NumberOut, Duration,
                        Amount, TrunkNumber)
SELECT 1, 1 + (SELECT count(*) FROM billed) + k,
       CASE WHEN k % 2 = 0 THEN b.CallDateTime + interval '1 second'
            ELSE timestamp '2026-06-01' + k * interval '1 second' END,
       CASE WHEN k % 2 = 0 THEN b.CallDateTime + interval '1 second'
            ELSE timestamp '2026-06-01' + k * interval '1 second' END,
       CASE WHEN k % 2 = 0 THEN b.NumberOut ELSE '0999' || k END,
       coalesce(b.Duration, 60), 1.00, 'T1'
FROM generate_series(1, $lines - (SELECT count(*) FROM billed)) k
LEFT JOIN billed b ON b.n = k;
VACUUM ANALYZE TelephoneCalls, Bill_Lines, Bill_Formats, Bills;
SQL
  lo=$(sql -d "$db" -At -c "SELECT min(Call_Time) - interval '5 seconds' FROM Bill_Lines")
  hi=$(sql -d "$db" -At -c "SELECT max(Call_Time) + interval '5 seconds' FROM Bill_Lines")
  floor_sql="SELECT count(*) FROM Bill_Lines l JOIN TelephoneCalls c ON c.TrunkNumber = l.TrunkNumber AND c.NumberOut = l.NumberOut AND c.CallDateTime BETWEEN l.Call_Time - interval '5 seconds' AND l.Call_Time + interval '5 seconds' WHERE l.Bill_ID = 1 AND c.CallDateTime BETWEEN '$lo' AND '$hi' AND c.CallType IN ('O', 'OT');"
  ours=() floor=()
  pairs=0
  for i in $(seq "$runs"); do
    # Each run matches the bill as the import leaves it, without matches.
    sql -d "$db" -q -c "DELETE FROM Bill_Matches" -c "VACUUM ANALYZE Bill_Matches" >/dev/null
    out=$(sql -d "$db" -At -c '\timing on' -c "SELECT Bill_Match(1)")
    pairs=$(sed -n 1p <<<"$out")
    ours+=("$(sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' <<<"$out")")
    out=$(sql -d "$db" -At -c '\timing on' -c "$floor_sql")
    joined=$(sed -n 1p <<<"$out")
    floor+=("$(sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' <<<"$out")")
  done
  om=$(printf '%s\n' "${ours[@]}" | median)
  fm=$(printf '%s\n' "${floor[@]}" | median)
  printf '%-8s %-9s %-8s %-8s %10.0f %10.0f %7s\n' "$lines" "$calls" "$pairs" "$joined" "$om" "$fm" "$(ratio "$om" "$fm")"
  [ -n "${BENCH_KEEP:-}" ] || sql -d postgres -c "DROP DATABASE $db" >/dev/null
done
