#!/usr/bin/env bash
# The monthly partitions of the calls: a report of one month reads only that
# month's table (plan-time pruning with literals, run-time pruning with the
# program's parameters); a call of a month without a table waits in the
# default partition and moves into the month's table when it is made; old
# months drop in one statement; and a database with the plain call table of
# the older release converts with server/partition_calls.sh losing nothing,
# ends with what a new database has, and the program's statements work on it.
set -euo pipefail
source_dir=$1
conn=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
ws=${KALVO_TEST_WORKSTATION_USER:-$KALVO_TEST_PGUSER}
db="t_part_$$_$RANDOM"
old="t_partold_$$_$RANDOM"
cleanup() {
  for d in "$db" "$old"; do
    psql "${conn[@]}" -d postgres -c "DROP DATABASE IF EXISTS $d WITH (FORCE)" >/dev/null 2>&1 || true
  done
}
trap cleanup EXIT
fail() { echo "partitions: $*" >&2; exit 1; }
sql() { local d=$1; shift; psql "${conn[@]}" -At -d "$d" "$@"; }
psql "${conn[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
psql "${conn[@]}" -d postgres -c "CREATE DATABASE $old TEMPLATE $KALVO_TEST_TEMPLATE"

sql "$db" >/dev/null <<'SQL'
SELECT TelephoneCalls_Make_Month(date '2024-05-01'), TelephoneCalls_Make_Month(date '2024-06-17'),
       TelephoneCalls_Make_Month(date '2024-07-01');
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, Duration, CallCost)
SELECT timestamp '2024-05-01 00:00:00' + g * interval '17 minutes', 'O', (2001 + g % 7)::text,
       g % 300, (g % 50) * 0.25
FROM generate_series(0, 7000) g;
ANALYZE TelephoneCalls;
SQL

# --- A one-month report reads June's table only, with its range as literals
# and as the program sends it ($1::timestamp, a generic plan).
report="SELECT Extension, COUNT(*) FILTER (WHERE CallType IN ('O','OT')), SUM(Duration), SUM(CallCost) FROM TelephoneCalls WHERE CallDateTime BETWEEN %s AND %s GROUP BY Extension ORDER BY Extension"
relations() { grep -o '"Relation Name": "[^"]*"' | sed 's/.*: "//; s/"$//' | sort -u | paste -sd, -; }
got=$(sql "$db" -c "EXPLAIN (FORMAT JSON) $(printf "$report" "'2024-06-01 00:00:00'::timestamp" "'2024-06-30 23:59:59'::timestamp")" | relations)
[ "$got" = telephonecalls_202406 ] || fail "a June report with literals reads $got"
got=$(sql "$db" -c "SET plan_cache_mode = force_generic_plan" \
  -c "PREPARE r(text, text) AS $(printf "$report" '$1::timestamp' '$2::timestamp')" \
  -c "EXPLAIN (FORMAT JSON) EXECUTE r('2024-06-01 00:00:00', '2024-06-30 23:59:59')")
[ "$(relations <<<"$got")" = telephonecalls_202406 ] || fail "a June report with parameters reads $(relations <<<"$got")"
grep -q '"Subplans Removed": [1-9]' <<<"$got" || fail "no run-time pruning in the generic plan"
# A range across a month's end reads both months, and nothing else.
got=$(sql "$db" -c "EXPLAIN (FORMAT JSON) $(printf "$report" "'2024-05-20 00:00:00'::timestamp" "'2024-06-02 23:59:59'::timestamp")" | relations)
[ "$got" = telephonecalls_202405,telephonecalls_202406 ] || fail "a range over May's end reads $got"

# --- A call of a month without a table is kept in the default partition, cut
# to its second with its day; making the month moves it there, and the move
# is no change of the calls for the parent's triggers (statement triggers
# with transition tables, as summaries keep, and row triggers).
sql "$db" >/dev/null <<'SQL'
CREATE TABLE t_seen (what text, n bigint);
CREATE FUNCTION t_seen_statement() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN INSERT INTO t_seen SELECT TG_OP, count(*) FROM changed; RETURN NULL; END $$;
CREATE FUNCTION t_seen_row() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN INSERT INTO t_seen VALUES ('row ' || TG_OP, 1); RETURN NULL; END $$;
CREATE TRIGGER t_seen_insert AFTER INSERT ON TelephoneCalls REFERENCING NEW TABLE AS changed
    FOR EACH STATEMENT EXECUTE FUNCTION t_seen_statement();
CREATE TRIGGER t_seen_delete AFTER DELETE ON TelephoneCalls REFERENCING OLD TABLE AS changed
    FOR EACH STATEMENT EXECUTE FUNCTION t_seen_statement();
CREATE TRIGGER t_seen_row AFTER INSERT OR DELETE ON TelephoneCalls
    FOR EACH ROW EXECUTE FUNCTION t_seen_row();
SQL
sql "$db" >/dev/null <<'SQL'
INSERT INTO TelephoneCalls (TelephoneCallID, CallDateTime, CallDate, CallType, Extension, CallCost)
VALUES (900001, '2023-03-31 23:59:59.7', '2023-04-01', 'O', '2001', 1.25),
       (900002, '2031-01-05 10:00:00', '2031-01-05', 'I', '2002', 0);
SQL
got=$(sql "$db" -c "SELECT string_agg(format('%s %s %s %s', TelephoneCallID, tableoid::regclass, CallDateTime, CallDate), '; ' ORDER BY TelephoneCallID) FROM TelephoneCalls WHERE TelephoneCallID > 900000")
[ "$got" = "900001 telephonecalls_default 2023-03-31 23:59:59 2023-03-31; 900002 telephonecalls_default 2031-01-05 10:00:00 2031-01-05" ] ||
  fail "calls without their month's table: $got"
before=$(sql "$db" -c "SELECT count(*), sum(CallCost) FROM TelephoneCalls")
made=$(sql "$db" -c "SELECT TelephoneCalls_Make_Partitions()")
[ "$made" -ge 2 ] || fail "TelephoneCalls_Make_Partitions() made $made month tables"
got=$(sql "$db" -c "SELECT string_agg(format('%s %s', TelephoneCallID, tableoid::regclass), '; ' ORDER BY TelephoneCallID) FROM TelephoneCalls WHERE TelephoneCallID > 900000")
[ "$got" = "900001 telephonecalls_202303; 900002 telephonecalls_203101" ] || fail "waiting calls did not move: $got"
[ "$(sql "$db" -c "SELECT count(*) FROM TelephoneCalls_Default")" = 0 ] || fail "calls left in the default partition"
[ "$(sql "$db" -c "SELECT count(*), sum(CallCost) FROM TelephoneCalls")" = "$before" ] || fail "moving calls changed the table"
got=$(sql "$db" -c "SELECT string_agg(format('%s %s', what, n), ', ' ORDER BY what) FROM t_seen")
[ "$got" = "INSERT 2, row INSERT 1, row INSERT 1" ] || fail "the parent's triggers saw: $got"
sql "$db" -c "DROP TRIGGER t_seen_insert ON TelephoneCalls; DROP TRIGGER t_seen_delete ON TelephoneCalls; DROP TRIGGER t_seen_row ON TelephoneCalls" >/dev/null
[ "$(sql "$db" -c "SELECT count(*) FROM pg_trigger WHERE tgrelid = 'telephonecalls_default'::regclass AND tgenabled <> 'O'")" = 0 ] ||
  fail "the default partition's triggers were left disabled"
# This month and the next exist; a second run makes nothing.
[ "$(sql "$db" -c "SELECT count(*) FROM generate_series(0, 1) g WHERE to_regclass('telephonecalls_' || to_char(localtimestamp + g * interval '1 month', 'YYYYMM')) IS NOT NULL")" = 2 ] ||
  fail "the months ahead were not made"
[ "$(sql "$db" -c "SELECT TelephoneCalls_Make_Partitions()")" = 0 ] || fail "a second run made month tables"
# The month table takes the trigger's work as the parent does.
sql "$db" -c "UPDATE TelephoneCalls SET CallDateTime = '2024-06-30 23:59:59.9' WHERE TelephoneCallID = 900001" >/dev/null
got=$(sql "$db" -c "SELECT format('%s %s %s', tableoid::regclass, CallDateTime, CallDate) FROM TelephoneCalls WHERE TelephoneCallID = 900001")
[ "$got" = "telephonecalls_202406 2024-06-30 23:59:59 2024-06-30" ] || fail "a call moved to another month: $got"

# --- Months before a day leave in one statement; this month's table stays.
got=$(sql "$db" -c "SELECT TelephoneCalls_Drop_Before(date '2024-06-10')")
[ "$got" = 2 ] || fail "TelephoneCalls_Drop_Before dropped $got month tables, not March 2023 and May 2024"
summed="SELECT (SELECT coalesce(sum(Calls), 0) || ' ' || coalesce(sum(CallCost), 0) FROM CallSummary_Extension)
             = (SELECT count(*) || ' ' || coalesce(sum(CallCost), 0) FROM TelephoneCalls)"
[ "$(sql "$db" -c "$summed")" = t ] || fail "the summaries still count the dropped months' calls"
[ "$(sql "$db" -c "SELECT count(*) FROM TelephoneCalls WHERE CallDateTime < '2024-06-01'")" = 0 ] || fail "calls of dropped months remain"
[ "$(sql "$db" -c "SELECT count(*) FROM TelephoneCalls WHERE CallDateTime >= '2024-06-01' AND CallDateTime < '2024-08-01'")" -gt 0 ] ||
  fail "June and July went too"
if sql "$db" -c "SELECT TelephoneCalls_Drop_Before((localtimestamp + interval '1 month')::date)" >/dev/null 2>&1; then
  fail "TelephoneCalls_Drop_Before dropped this month"
fi

# --- The demo generator, which drops the indexes for its bulk copy, leaves
# every month with its calls, all of the parent's indexes valid and built on
# every month table, and nothing in the default partition.
psql "${conn[@]}" -d "$db" -v calls=5000 -f "$source_dir/server/demo_data.sql" >/dev/null
got=$(sql "$db" -c "SELECT count(*) FILTER (WHERE NOT i.indisvalid) || ' invalid, ' || count(*) || ' indexes' FROM pg_index i WHERE i.indrelid = 'telephonecalls'::regclass")
[ "$got" = "0 invalid, 8 indexes" ] || fail "after the demo data the parent has $got"
got=$(sql "$db" -c "SELECT string_agg(format('%s: %s', c.relname, (SELECT count(*) FROM pg_index i WHERE i.indrelid = c.oid AND i.indisvalid)), ', ')
                    FROM pg_inherits h JOIN pg_class c ON c.oid = h.inhrelid
                    WHERE h.inhparent = 'telephonecalls'::regclass
                      AND (SELECT count(*) FROM pg_index i WHERE i.indrelid = c.oid AND i.indisvalid) <> 8")
[ -z "$got" ] || fail "month tables without their indexes after the demo data: $got"
[ "$(sql "$db" -c "SELECT count(*) FROM TelephoneCalls_Default")" = 0 ] || fail "demo calls in the default partition"
[ "$(sql "$db" -c "SELECT count(DISTINCT tableoid) FROM TelephoneCalls")" -ge 13 ] || fail "the demo calls are not spread over their months"

# --- Conversion of a database with the older plain call table, filled by the
# demo generator (which knows that layout) and written to as the rating
# program does; the workstation login's rights are on the old table.
psql "${conn[@]}" -d "$old" -f "$source_dir/tests/scripts/fixtures/unpartitioned_calls.sql" >/dev/null
# A site takes the per-day summaries first, on its plain table.
psql "${conn[@]}" -d "$old" -v ON_ERROR_STOP=1 -f "$source_dir/server/build_summaries.sql" >/dev/null
# And the alerts, and the notice of new calls.
psql "${conn[@]}" -d "$old" -v ON_ERROR_STOP=1 -f "$source_dir/server/alerts.sql" >/dev/null
psql "${conn[@]}" -d "$old" -v ON_ERROR_STOP=1 -f "$source_dir/server/live_notify.sql" >/dev/null
psql "${conn[@]}" -d "$old" -v login="$ws" -f "$source_dir/server/roles.sql" >/dev/null
psql "${conn[@]}" -d "$old" -v calls=20000 -f "$source_dir/server/demo_data.sql" >/dev/null
sql "$old" >/dev/null <<'SQL'
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, Duration, CallCost, CallCost_VAT)
VALUES ('1999-12-31 23:59:59.5', 'O', '2001', 61, 3.10, 3.57),
       (localtimestamp + interval '2 years', 'I', '2002', 5, 0, 0);
SQL
[ "$(sql "$old" -c "SELECT relkind FROM pg_class WHERE oid = 'telephonecalls'::regclass")" = r ] || fail "the fixture is not the plain table"
fingerprint="SELECT count(*), sum(CallCost), sum(CallCost_VAT), sum(Duration), min(TelephoneCallID), max(TelephoneCallID),
                    md5(string_agg(format('%s|%s|%s|%s|%s|%s', TelephoneCallID, CallDateTime, CallDate, Extension, CallCost, Show_CallDateTime), ',' ORDER BY TelephoneCallID))
             FROM TelephoneCalls"
before=$(sql "$old" -c "$fingerprint")
# What the live panel and a report show before, as the workstation login.
live="SELECT TelephoneCallID, CallDateTime FROM (SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT 30) AS Livedata ORDER BY CallDateTime, TelephoneCallID"
month=$(date -d "$(date +%Y-%m-01) -1 month" +%Y-%m)
program=(-c "SET plan_cache_mode = force_generic_plan"
  -c "PREPARE overview(text, text) AS $(printf "$report" '$1::timestamp' '$2::timestamp')"
  -c "EXECUTE overview('$month-01 00:00:00', '$(date -d "$month-01 +1 month -1 day" +%Y-%m-%d) 23:59:59')"
  -c "$live"
  -c "PREPARE older(timestamp, bigint, bigint) AS SELECT TelephoneCallID FROM TelephoneCalls WHERE (CallDateTime, TelephoneCallID) < (\$1, \$2) ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT \$3"
  -c "EXECUTE older(localtimestamp, 15000, 20)"
  -c "SELECT count(*) FROM TelephoneCalls WHERE CallDateTime = (SELECT max(CallDateTime) FROM TelephoneCalls WHERE TelephoneCallID = 10000) AND TelephoneCallID > 9990")
as_ws() { psql -X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$ws" -At -d "$old" "$@"; }
shown_before=$(as_ws "${program[@]}")

"$source_dir/server/partition_calls.sh" -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER" -d "$old" >/dev/null

[ "$(sql "$old" -c "SELECT relkind FROM pg_class WHERE oid = 'telephonecalls'::regclass")" = p ] || fail "not partitioned after the conversion"
after=$(sql "$old" -c "$fingerprint")
[ "$after" = "$before" ] || fail "the conversion changed the calls: before $before, after $after"
# The summaries still add up to the calls: the copy is not counted again.
[ "$(sql "$old" -c "$summed")" = t ] || fail "after the conversion the summaries differ from the calls"
[ "$(sql "$old" -c "SELECT count(*) FROM TelephoneCalls_Default")" = 0 ] || fail "converted calls left in the default partition"
[ "$(sql "$old" -c "SELECT count(*) FROM TelephoneCalls_199912")" = 1 ] || fail "the call of 1999 has no month table"
shown_after=$(as_ws "${program[@]}")
[ "$shown_after" = "$shown_before" ] || fail "the program's statements answer differently after the conversion"
# The same indexes, triggers, functions and sequence as a new database.
shape="SELECT string_agg(d, E'\n' ORDER BY d) FROM (
    SELECT indexdef AS d FROM pg_indexes WHERE tablename = 'telephonecalls'
    UNION ALL SELECT pg_get_triggerdef(oid) FROM pg_trigger WHERE tgrelid = 'telephonecalls'::regclass AND NOT tgisinternal
    UNION ALL SELECT pg_get_functiondef(oid) FROM pg_proc WHERE proname LIKE 'telephonecalls\_%'
    UNION ALL SELECT pg_get_serial_sequence('telephonecalls', 'telephonecallid')
    UNION ALL SELECT pg_get_partkeydef('telephonecalls'::regclass)
    UNION ALL SELECT format('%s %s %s', attname, format_type(atttypid, atttypmod), attnotnull) FROM pg_attribute
              WHERE attrelid = 'telephonecalls'::regclass AND attnum > 0 AND NOT attisdropped) s"
[ "$(sql "$old" -c "$shape")" = "$(sql "$db" -c "$shape")" ] || fail "a converted database differs from a new one"
# The rating program goes on numbering after the last call, the trigger cuts
# times, and the workstation login still reads but cannot write.
last_id=$(sql "$old" -c "SELECT max(TelephoneCallID) FROM TelephoneCalls")
sql "$old" >/dev/null <<'SQL'
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) VALUES (localtimestamp(0) - interval '1 minute' + interval '0.8 second', 'O', '2001');
SQL
got=$(sql "$old" -c "SELECT TelephoneCallID > $last_id, CallDateTime = date_trunc('second', CallDateTime) FROM TelephoneCalls ORDER BY TelephoneCallID DESC LIMIT 1")
[ "$got" = "t|t" ] || fail "a new call after the conversion: $got"
if as_ws -c "DELETE FROM TelephoneCalls" >/dev/null 2>&1 && [ "$ws" != "$KALVO_TEST_PGUSER" ]; then
  fail "the workstation login may delete calls after the conversion"
fi
# A second run changes nothing.
again=$("$source_dir/server/partition_calls.sh" -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER" -d "$old")
grep -q "nothing to do" <<<"$again" || fail "a second conversion did not recognise the partitions: $again"
echo "partitions: pruning, default partition, dropping and the conversion hold"
