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

# Summaries made before their costs above zero were kept (the column gone,
# refunds among the calls): the alert rules compiled meanwhile sum their
# windows as before, calls still go in, and the functions' part of
# schema.sql run again gives every summary the column, summed exactly, and
# the rules their bound.
psql "${conn[@]}" -d "$db" <<'SQL'
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode, TrunkNumber, CallCost)
VALUES ('2026-06-02 10:00', 'O', '201', '4411', '1', 7.25), ('2026-06-02 10:05', 'O', '201', '4411', '1', -3.00);
ALTER TABLE CallSummary_Extension DROP COLUMN PositiveCost;
ALTER TABLE CallSummary_Trunk DROP COLUMN PositiveCost;
ALTER TABLE CallSummary_Code DROP COLUMN PositiveCost;
-- The definitions as they were.
CREATE TABLE Definitions_Before AS
SELECT summary, keys, key_exprs, array_remove(vals, 'PositiveCost') AS vals,
       array_remove(val_exprs, 'greatest(CallCost, 0)') AS val_exprs
FROM CallSummary_Definitions();
CREATE OR REPLACE FUNCTION CallSummary_Definitions(
    OUT summary text, OUT keys text[], OUT key_exprs text[], OUT vals text[], OUT val_exprs text[])
RETURNS SETOF record LANGUAGE sql STABLE AS 'SELECT * FROM Definitions_Before';
SELECT CallSummary_Make_Functions();
INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxAmount, WindowMinutes)
VALUES ('spend', 'Burst', 'Extension', 1000.00, 60), ('pin spend', 'Burst', 'PinCode', 1000.00, 60);
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode, TrunkNumber, CallCost)
VALUES ('2026-06-02 10:10', 'O', '201', '4411', '1', -1.50);
DO $$
BEGIN
    IF (SELECT prosrc FROM pg_proc WHERE proname = 'alerts_check_calls') ~* 'positivecost' THEN
        RAISE EXCEPTION 'the rules were compiled with a bound the summaries do not keep';
    END IF;
END
$$;
SQL
sed -n "/^-- Per-day summaries' functions (begin)$/,/^-- Per-day summaries' functions (end)$/p" \
  "$source_dir/server/schema.sql" | psql "${conn[@]}" -1 -d "$db" >/dev/null
psql "${conn[@]}" -d "$db" <<'SQL'
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode, TrunkNumber, CallCost)
VALUES ('2026-06-02 10:15', 'O', '201', '4411', '1', 2.00);
DO $$
DECLARE
    bad text;
BEGIN
    SELECT string_agg(x.t, ', ') INTO bad FROM (
        (SELECT 'CallSummary_Extension' AS t, CallDate, Extension AS key, PositiveCost FROM CallSummary_Extension
         EXCEPT ALL
         SELECT 'CallSummary_Extension', CallDate, Extension, sum(greatest(CallCost, 0))
         FROM TelephoneCalls GROUP BY CallDate, Extension, ExtensionName, DepartmentID, Department_Name)
        UNION ALL
        (SELECT 'CallSummary_Trunk', CallDate, TrunkNumber, PositiveCost FROM CallSummary_Trunk
         EXCEPT ALL
         SELECT 'CallSummary_Trunk', CallDate, TrunkNumber, sum(greatest(CallCost, 0))
         FROM TelephoneCalls GROUP BY CallDate, TrunkNumber, TrunkName)
        UNION ALL
        (SELECT 'CallSummary_Code', CallDate, PinCode, PositiveCost FROM CallSummary_Code
         EXCEPT ALL
         SELECT 'CallSummary_Code', CallDate, PinCode, sum(greatest(CallCost, 0))
         FROM TelephoneCalls GROUP BY CallDate, PinCode, PinName, AccountCode, AccountName)) x;
    IF bad IS NOT NULL THEN
        RAISE EXCEPTION 'costs above zero after the upgrade differ from the calls: %', bad;
    END IF;
    IF (SELECT prosrc FROM pg_proc WHERE proname = 'alerts_check_calls') !~* 'positivecost' THEN
        RAISE EXCEPTION 'the rules were not compiled again with their bound';
    END IF;
END
$$;
SQL
echo "build_summaries.sql: ok"
