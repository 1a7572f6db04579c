#!/usr/bin/env bash
# A call time with a fraction of a second is stored cut to its second, never
# rounded into the next second (or day), and CallDate follows the stored
# time; a bulk load that bypasses the trigger cannot store a fraction.
set -euo pipefail
db="t_times_$$_$RANDOM"
conn=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
psql "${conn[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
trap 'psql "${conn[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true' EXIT
psql "${conn[@]}" -d "$db" <<'SQL'
INSERT INTO TelephoneCalls (TelephoneCallID, CallDateTime, CallDate, CallType, Extension)
VALUES (1, '2024-02-29 23:59:59.6', '2024-03-01', 'O', '2001'),
       (2, '2024-12-31 23:59:59.999999', '2025-01-01', 'I', '2001'),
       (3, '2024-03-01 00:00:00.4', '2024-02-29', 'U', '2001'),
       (4, '2024-03-01 10:15:30', '2024-03-01', 'O', '2001');
UPDATE TelephoneCalls SET CallDateTime = '2024-06-30 23:59:59.5' WHERE TelephoneCallID = 4;

DO $$
DECLARE
    bad text;
BEGIN
    SELECT string_agg(format('%s: %s / %s', t.TelephoneCallID, t.CallDateTime, t.CallDate), '; ')
    INTO bad
    FROM TelephoneCalls t
    JOIN (VALUES (1, timestamp '2024-02-29 23:59:59', date '2024-02-29'),
                 (2, timestamp '2024-12-31 23:59:59', date '2024-12-31'),
                 (3, timestamp '2024-03-01 00:00:00', date '2024-03-01'),
                 (4, timestamp '2024-06-30 23:59:59', date '2024-06-30')) e(id, ts, day)
      ON e.id = t.TelephoneCallID
    WHERE t.CallDateTime IS DISTINCT FROM e.ts OR t.CallDate IS DISTINCT FROM e.day;
    IF bad IS NOT NULL THEN
        RAISE EXCEPTION 'call times not cut to the second (or CallDate not their day): %', bad;
    END IF;
    -- The last second of a day is inside that day's range, not the next one's.
    IF (SELECT count(*) FROM TelephoneCalls
        WHERE CallDateTime BETWEEN '2024-02-29 00:00:00'::timestamp
                               AND '2024-02-29 23:59:59'::timestamp) <> 1 THEN
        RAISE EXCEPTION 'the call at 23:59:59.6 is not in the range of its day';
    END IF;

    ALTER TABLE TelephoneCalls DISABLE TRIGGER USER;
    BEGIN
        INSERT INTO TelephoneCalls (CallDateTime, CallDate, CallType, Extension)
        VALUES ('2024-02-29 23:59:59.6', '2024-02-29', 'O', '2001');
        RAISE EXCEPTION 'a bulk load stored a fraction of a second';
    EXCEPTION WHEN check_violation THEN
        NULL;
    END;
    ALTER TABLE TelephoneCalls ENABLE TRIGGER USER;
END
$$;
SQL
echo "call times: cut to the second, CallDate follows"
