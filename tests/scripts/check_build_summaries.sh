#!/usr/bin/env bash
# server/build_summaries.sql: its definitions are schema.sql's own, and on a
# database made without the summaries it sums the calls already there and
# starts the triggers; a second run is refused.
set -euo pipefail
source_dir=$1
section() { sed -n '/^-- Per-day call summaries (begin)$/,/^-- Per-day call summaries (end)$/p' "$1"; }
if ! diff <(section "$source_dir/server/schema.sql") <(section "$source_dir/server/build_summaries.sql"); then
  echo "build_summaries.sql differs from the summaries section of schema.sql" >&2
  exit 1
fi
[ -n "$(section "$source_dir/server/schema.sql")" ] || { echo "no summaries section in schema.sql" >&2; exit 1; }

db="t_buildsum_$$_$RANDOM"
conn=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
psql "${conn[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
trap 'psql "${conn[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true' EXIT
# A database as it was before the summaries, with calls in it.
psql "${conn[@]}" -d "$db" <<'SQL'
DROP TRIGGER TelephoneCalls_Summaries_Insert ON TelephoneCalls;
DROP TRIGGER TelephoneCalls_Summaries_Update ON TelephoneCalls;
DROP TRIGGER TelephoneCalls_Summaries_Delete ON TelephoneCalls;
DROP TRIGGER TelephoneCalls_Summaries_Truncate ON TelephoneCalls;
DROP FUNCTION TelephoneCalls_Summaries_Insert(), TelephoneCalls_Summaries_Update(),
    TelephoneCalls_Summaries_Delete(), TelephoneCalls_Summaries_Truncate(),
    TelephoneCalls_Summaries_Rebuild(date, date), CallSummary_Make_Functions(),
    CallSummary_Definitions();
-- A database of before the masked codes had no views of the calls for its logins.
DO $$
DECLARE
    s name;
BEGIN
    FOR s IN SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE c.relname = 'telephonecalls' AND c.relkind = 'v' LOOP
        EXECUTE format('DROP SCHEMA %I CASCADE', s);
    END LOOP;
END
$$;
DROP TABLE CallSummary_Extension, CallSummary_Trunk, CallSummary_Hour, CallSummary_Code;
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, TrunkNumber, Duration, CallCost)
SELECT timestamp '2026-01-01' + i * interval '17 minutes', (ARRAY['O','I','U'])[1 + i % 3],
       (200 + i % 7)::text, (i % 4)::text, i % 300, (i % 50) / 10.0
FROM generate_series(1, 5000) AS i;
SQL
psql "${conn[@]}" -d "$db" -f "$source_dir/server/build_summaries.sql" >/dev/null
psql "${conn[@]}" -d "$db" -c "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, CallCost) VALUES ('2026-06-01 10:00', 'O', '201', 2.50)"
psql "${conn[@]}" -d "$db" <<'SQL'
DO $$
DECLARE
    bad text;
BEGIN
    WITH k AS (SELECT count(*) AS calls, sum(CallCost) AS cost, sum(Duration) AS duration,
                      count(DISTINCT (CallDate, EXTRACT(HOUR FROM CallDateTime), CallType,
                                      TrunkNumber)) AS hours
               FROM TelephoneCalls)
    SELECT string_agg(t, ', ') INTO bad FROM (
        SELECT 'CallSummary_Extension' AS t FROM k, CallSummary_Extension s
        GROUP BY k.calls, k.cost HAVING (sum(s.Calls), sum(s.CallCost)) IS DISTINCT FROM (k.calls, k.cost)
        UNION ALL
        SELECT 'CallSummary_Trunk' FROM k, CallSummary_Trunk s
        GROUP BY k.calls, k.duration HAVING (sum(s.Calls), sum(s.Duration)) IS DISTINCT FROM (k.calls, k.duration)
        UNION ALL
        SELECT 'CallSummary_Hour' FROM k, CallSummary_Hour s
        GROUP BY k.calls, k.hours HAVING (sum(s.Calls), count(*)) IS DISTINCT FROM (k.calls, k.hours)
        UNION ALL
        SELECT 'CallSummary_Code' FROM k, CallSummary_Code s
        GROUP BY k.calls HAVING sum(s.Calls) IS DISTINCT FROM k.calls) x;
    IF (SELECT count(*) FROM CallSummary_Extension) = 0 THEN
        bad := 'no rows at all';
    END IF;
    IF bad IS NOT NULL THEN
        RAISE EXCEPTION 'summaries do not add up to the calls: %', bad;
    END IF;
END
$$;
SQL
if psql "${conn[@]}" -d "$db" -f "$source_dir/server/build_summaries.sql" >/dev/null 2>&1; then
  echo "a second run of build_summaries.sql was not refused" >&2
  exit 1
fi
echo "build_summaries.sql: ok"
