#!/usr/bin/env bash
# Loads the demo data into a fresh database of the test server, lets the live
# feed add calls as scripts/demo does, and checks the invariants of all of
# them (call types, routes, display texts, names, budgets, passwords).
set -euo pipefail
source_dir=$1
calls=${2:-20000}
fed=${3:-400}
db="t_demo_$$_$RANDOM"
conn=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
psql "${conn[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
trap 'psql "${conn[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true' EXIT
psql "${conn[@]}" -d "$db" -v calls="$calls" -f "$source_dir/server/demo_data.sql" >/dev/null
psql "${conn[@]}" -d "$db" -f "$source_dir/server/demo_feed.sql" >/dev/null
# One call a statement, as the feed sends them.
for _ in $(seq "$fed"); do echo "SELECT demo_feed_call();"; done | psql "${conn[@]}" -d "$db" -o /dev/null
psql "${conn[@]}" -d "$db" -v calls="$((calls + fed))" -f "$source_dir/server/check_demo_data.sql"
psql "${conn[@]}" -d "$db" -v calls="$calls" <<'SQL'
SELECT set_config('demo.first_fed', ((:'calls')::bigint + 1)::text, false) AS first_fed \gset
DO $$
DECLARE
    first_fed bigint := current_setting('demo.first_fed')::bigint;
    missing   text;
BEGIN
    SELECT string_agg(t, ', ') INTO missing
    FROM unnest(ARRAY['O', 'OT', 'I', 'IT', 'U']) t
    WHERE NOT EXISTS (SELECT 1 FROM TelephoneCalls c WHERE c.TelephoneCallID >= first_fed AND c.CallType = t);
    IF missing IS NOT NULL THEN
        RAISE EXCEPTION 'the feed made no calls of type %', missing;
    END IF;
    IF EXISTS (SELECT 1 FROM TelephoneCalls WHERE TelephoneCallID >= first_fed
               AND (CallDate <> current_date OR CallDateTime > localtimestamp)) THEN
        RAISE EXCEPTION 'the feed made calls on another day than today';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM TelephoneCalls WHERE TelephoneCallID >= first_fed AND CallCost > 0)
       OR NOT EXISTS (SELECT 1 FROM TelephoneCalls WHERE TelephoneCallID >= first_fed AND PinCode <> '') THEN
        RAISE EXCEPTION 'the feed made no costed calls or none with a PIN';
    END IF;
END
$$;
SQL
echo "the feed's calls: all call types, today"
# The loaded and fed calls are in the per-day summaries, exactly.
psql "${conn[@]}" -d "$db" <<'SQL'
DO $$
BEGIN
    IF EXISTS (SELECT * FROM CallSummary_Extension
               EXCEPT ALL
               SELECT CallDate, Extension, ExtensionName, DepartmentID, Department_Name, count(*),
                      count(*) FILTER (WHERE CallType IN ('O', 'OT')),
                      count(*) FILTER (WHERE CallType IN ('I', 'IT')),
                      count(*) FILTER (WHERE CallType = 'U'), sum(Duration),
                      coalesce(sum(Duration) FILTER (WHERE CallType IN ('O', 'OT')), 0),
                      sum(CallCost), sum(CallCost_VAT), sum(greatest(CallCost, 0))
               FROM TelephoneCalls GROUP BY 1, 2, 3, 4, 5)
       OR EXISTS (SELECT CallDate, EXTRACT(HOUR FROM CallDateTime)::integer, CallType, TrunkNumber,
                         count(*), sum(CallMarker)
                  FROM TelephoneCalls GROUP BY 1, 2, 3, 4
                  EXCEPT ALL
                  SELECT * FROM CallSummary_Hour)
       OR (SELECT sum(Calls) FROM CallSummary_Code) IS DISTINCT FROM (SELECT count(*) FROM TelephoneCalls)
       OR (SELECT sum(Calls) FROM CallSummary_Trunk) IS DISTINCT FROM (SELECT count(*) FROM TelephoneCalls)
    THEN
        RAISE EXCEPTION 'the per-day summaries differ from the calls';
    END IF;
END
$$;
SQL
echo "the per-day summaries: equal to the calls"
