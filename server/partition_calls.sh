#!/usr/bin/env bash
# Converts the call table of a database made before the calls were
# partitioned into the monthly partitions schema.sql makes, losing nothing:
#
#   server/partition_calls.sh -d Kalvo [other psql connection options]
#
# Run it as the schema's owner or a superuser (PGOPTIONS='-c role=kalvo_owner'
# as in README.md); the new tables belong to the old table's owner either way.
# Everything happens in one transaction: the calls are copied month by month
# into new month tables, the counts, id sums and sums of cost, VAT cost and
# duration are compared before and after, and any difference (or any error)
# rolls it all back, leaving the old table as it was. It holds the call table
# for itself: the rating program's inserts, and soon after the start the
# workstations' reads, wait until it commits (under three minutes for 13
# million calls on a small server), so run it in a quiet hour.
# Running it again on a converted database changes nothing.
#
# The indexes and maintenance functions come from schema.sql's "Monthly
# partitions of the calls" section, so a converted database has exactly what a
# new one has; the table's triggers, rights and any index of the site's own
# are carried over from the old table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
section=$(sed -n '/^-- Monthly partitions of the calls (begin)$/,/^-- Monthly partitions of the calls (end)$/p' \
  "$here/schema.sql")
if [ -z "$section" ]; then
  echo "partition_calls.sh: no partition section in $here/schema.sql" >&2
  exit 1
fi

{
  cat <<'SQL'
\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;
SELECT NOT EXISTS (SELECT 1 FROM pg_partitioned_table
                   WHERE partrelid = 'telephonecalls'::regclass) AS kalvo_convert \gset
\if :kalvo_convert
-- No call may come in between the sums before and the copy; readers wait
-- from the rename below on.
LOCK TABLE TelephoneCalls IN EXCLUSIVE MODE;
SELECT format('SET LOCAL ROLE %I', relowner::regrole) FROM pg_class
WHERE oid = 'telephonecalls'::regclass \gexec
SET LOCAL maintenance_work_mem = '1GB';
SET LOCAL max_parallel_maintenance_workers = 4;

CREATE TEMP TABLE calls_before ON COMMIT DROP AS
SELECT count(*) AS calls, sum(TelephoneCallID) AS ids, sum(CallCost) AS cost,
       sum(CallCost_VAT) AS cost_vat, sum(Duration::bigint) AS duration
FROM TelephoneCalls;
-- The months that have calls, one index probe each.
CREATE TEMP TABLE calls_month ON COMMIT DROP AS
WITH RECURSIVE m(month) AS (
    SELECT date_trunc('month', min(CallDateTime)) FROM TelephoneCalls
    UNION ALL
    SELECT (SELECT date_trunc('month', min(c.CallDateTime)) FROM TelephoneCalls c
            WHERE c.CallDateTime >= m.month + interval '1 month')
    FROM m WHERE m.month IS NOT NULL
)
SELECT month::date AS month FROM m WHERE month IS NOT NULL;
-- What the old table carries that schema.sql does not make: its triggers
-- (written against the name TelephoneCalls, which the new table takes), its
-- rights and any index of the site's own.
CREATE TEMP TABLE calls_carried ON COMMIT DROP AS
SELECT 1 AS step, indexname AS name, indexdef AS def
FROM pg_indexes WHERE schemaname = current_schema() AND tablename = 'telephonecalls'
UNION ALL
SELECT 2, tgname, pg_get_triggerdef(oid) FROM pg_trigger
WHERE tgrelid = 'telephonecalls'::regclass AND NOT tgisinternal
UNION ALL
SELECT 3, a.privilege_type,
       format('GRANT %s ON TelephoneCalls TO %s', a.privilege_type,
              CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(a.grantee::regrole::text) END)
FROM pg_class c, aclexplode(c.relacl) a
WHERE c.oid = 'telephonecalls'::regclass AND a.grantee <> c.relowner;

-- Index names are schema-wide: the old ones make way for the new.
SELECT format('DROP INDEX %I', name) FROM calls_carried WHERE step = 1 \gexec
ALTER TABLE TelephoneCalls RENAME TO TelephoneCalls_Unpartitioned;
CREATE TABLE TelephoneCalls (LIKE TelephoneCalls_Unpartitioned INCLUDING DEFAULTS
    INCLUDING CONSTRAINTS INCLUDING IDENTITY INCLUDING STORAGE INCLUDING COMMENTS)
    PARTITION BY RANGE (CallDateTime);
CREATE TABLE TelephoneCalls_Default PARTITION OF TelephoneCalls DEFAULT;
-- The rating program goes on from the old table's last number.
SELECT pg_get_serial_sequence('telephonecalls_unpartitioned', 'telephonecallid') AS old_sequence,
       pg_get_serial_sequence('telephonecalls', 'telephonecallid') AS new_sequence \gset
SELECT setval(:'new_sequence', last_value, is_called) FROM :old_sequence \gset
SQL
  # The indexes are built after the copy, which is several times faster than
  # filling them row by row: the section's statements up to the first
  # function run after it.
  printf '%s\n' "$section" | sed -n '/^CREATE OR REPLACE FUNCTION/,$p'
  cat <<'SQL'
DO $$
DECLARE
    m date;
BEGIN
    FOR m IN SELECT month FROM calls_month ORDER BY month LOOP
        PERFORM TelephoneCalls_Make_Month(m);
    END LOOP;
    PERFORM TelephoneCalls_Make_Partitions();
END
$$;
INSERT INTO TelephoneCalls TABLE TelephoneCalls_Unpartitioned;
SQL
  printf '%s\n' "$section" | sed '/^CREATE OR REPLACE FUNCTION/,$d'
  cat <<'SQL'
SELECT def FROM calls_carried c
WHERE step = 2 OR step = 3 OR (step = 1 AND to_regclass(quote_ident(c.name)) IS NULL)
ORDER BY step \gexec

DO $$
DECLARE
    before record;
    after  record;
BEGIN
    SELECT * INTO before FROM calls_before;
    SELECT count(*) AS calls, sum(TelephoneCallID) AS ids, sum(CallCost) AS cost,
           sum(CallCost_VAT) AS cost_vat, sum(Duration::bigint) AS duration
    INTO after FROM TelephoneCalls;
    IF (before.calls, before.ids, before.cost, before.cost_vat, before.duration)
       IS DISTINCT FROM (after.calls, after.ids, after.cost, after.cost_vat, after.duration) THEN
        RAISE EXCEPTION 'partition_calls: the copy differs (before %, after %); nothing changed',
                        before, after;
    END IF;
END
$$;
-- The logins' views of the calls (the masked codes) go with the old table
-- and are made again on the new one.
CREATE TEMP TABLE calls_viewed ON COMMIT DROP AS
SELECT DISTINCT n.nspname::text AS login
FROM pg_depend d JOIN pg_rewrite r ON r.oid = d.objid JOIN pg_class v ON v.oid = r.ev_class
JOIN pg_namespace n ON n.oid = v.relnamespace
WHERE d.classid = 'pg_rewrite'::regclass AND d.refobjid = 'telephonecalls_unpartitioned'::regclass
  AND v.oid <> d.refobjid;
SELECT format('DROP VIEW %I.telephonecalls', login) FROM calls_viewed \gexec
DROP TABLE TelephoneCalls_Unpartitioned;
DO $$
BEGIN
    -- The masks kept beside the codes, where the old table had none.
    IF to_regproc('code_masks_keep') IS NOT NULL THEN
        PERFORM Code_Masks_Keep();
    END IF;
    PERFORM Masked_Views_Make(login) FROM calls_viewed;
END
$$;
-- The sequence's name as schema.sql gives it, now that the old one is gone.
ALTER SEQUENCE :new_sequence RENAME TO telephonecalls_telephonecallid_seq;
COMMIT;
ANALYZE TelephoneCalls;
\echo 'partition_calls: the calls are partitioned by month'
\else
COMMIT;
\echo 'partition_calls: the calls are partitioned already; nothing to do'
\endif
SQL
} | psql -X -q "$@"
