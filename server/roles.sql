-- Rights of a workstation login in a database made by schema.sql.
--
--   psql -v ON_ERROR_STOP=1 -d Kalvo -v login=admin -f server/roles.sql
--
-- Run it as the schema's owner (or a superuser) after schema.sql, once per
-- workstation login; running it again changes nothing. The login must exist
-- and own nothing in the database: whoever owns a table may do anything with
-- it, so the owner is a role of its own, e.g.
--   CREATE ROLE kalvo_owner NOLOGIN;
--   CREATE DATABASE "Kalvo" OWNER kalvo_owner;
--   CREATE ROLE admin LOGIN PASSWORD '...';   -- the password through stdin
--
-- The login gets what the program does and nothing more:
--   * reads of the calls, their per-day summaries, the settings and
--     reference tables and the logs;
--   * inserts, changes and deletes in the tables its windows keep (the
--     organisation, PINs, account codes, the call directory, budgets, the
--     MyCalls and call-centre rows, the live-grid widths);
--   * the three logs read only: entries are written through the server's
--     log functions (Exceptions_Write, AuditTrails_Write,
--     Remote_SessionLog_Write), which set the number, the time and Archived
--     themselves, so no entry can be rewritten, deleted, forged or blocked
--     from a workstation;
--   * temporary tables for the reports' work tables;
--   * the password check SecurityRole_Level, never the hashes themselves;
--     it sets the level the session holds, and the guards of schema.sql
--     refuse each write of the windows' tables below the level it needs.
-- TelephoneCalls is written by the rating program, SecurityRole, HelpInfo,
-- SystemDetails, LiveDisplaySettings and the other settings by the server's
-- administration, under roles of their own.

\if :{?login}
\else
\echo 'roles.sql: name the login with -v login=NAME'
\quit
\endif

SET client_min_messages = warning;

SELECT set_config('kalvo.login', :'login', false) AS login \gset

DO $$
DECLARE
    login text := current_setting('kalvo.login');
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
        RAISE EXCEPTION 'roles.sql: no role %', login;
    END IF;
    IF EXISTS (SELECT 1 FROM pg_class c JOIN pg_roles r ON r.oid = c.relowner
               WHERE r.rolname = login AND c.relnamespace = current_schema()::regnamespace) THEN
        RAISE EXCEPTION 'roles.sql: % owns tables of the schema; give them to the owner role first', login;
    END IF;

    -- Temporary (work) tables, but no schemas; named here so that it holds
    -- also where PUBLIC's rights on the database were taken away.
    EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I', current_database(), login);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I', current_schema(), login);

    -- Start from nothing, so a second run also takes back what was widened by hand.
    EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM %I', current_schema(), login);
    EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM %I', current_schema(), login);

    EXECUTE format('GRANT SELECT ON TelephoneCalls, Version_Table, HelpInfo, SystemDetails, '
                   'LiveDisplaySettings, MarkUpRates, TrunkLines, GeneralLists TO %I', login);
    -- The per-day call summaries, read by the overview reports and the
    -- dashboards; only the server's triggers write them.
    EXECUTE format('GRANT SELECT ON CallSummary_Extension, CallSummary_Trunk, CallSummary_Hour, '
                   'CallSummary_Code TO %I', login);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON Divisions, Departments, Extensions, '
                   'AccountCode, PinNumbers, Destinations, Budgets, MyCallsDisplay, MyCalls_SQL, '
                   'MyCalls_CallCenter TO %I', login);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE ON LiveDisplayWidths TO %I', login);

    -- Logs (begin)
    -- Read by the trail windows; written only through the log functions.
    EXECUTE format('GRANT SELECT ON AuditTrails, Exceptions, Remote_SessionLog TO %I', login);
    EXECUTE format('GRANT EXECUTE ON FUNCTION Exceptions_Write(text, text, text), '
                   'AuditTrails_Write(integer, integer, text, text), '
                   'AuditTrails_Write_Once(uuid, integer, integer, text, text), '
                   'Remote_SessionLog_Write(text, integer, text) TO %I', login);
    -- Logs (end)

    EXECUTE format('GRANT EXECUTE ON FUNCTION SecurityRole_Level(text) TO %I', login);
END
$$;

-- The login is to reach this database only: say so where it may connect to
-- another (as every role may to a database whose CONNECT right PUBLIC still
-- has, e.g. postgres and template1 of a new cluster; see server/README.md).
DO $$
DECLARE
    login text := current_setting('kalvo.login');
    others text;
BEGIN
    SELECT string_agg(quote_ident(datname), ', ' ORDER BY datname) INTO others
    FROM pg_database
    WHERE datallowconn AND datname <> current_database()
      AND has_database_privilege(login, oid, 'CONNECT');
    IF others IS NOT NULL THEN
        RAISE WARNING 'roles.sql: % may also connect to %; take the right away with '
                      'REVOKE CONNECT ON DATABASE ... FROM PUBLIC', login, others;
    END IF;
END
$$;

-- Password levels the server holds: the login logs in at a level (through
-- SecurityRole_Level, above), falls back to level 0 and asks for its own
-- level; it reads the rules of which write needs which level, and the
-- guards of the tables check them with the level it holds. It cannot write
-- the levels of the sessions, and reads of them only the pids, levels and
-- the hashes of the sessions' codes keys; never the master password's hash.
DO $$
DECLARE
    login text := current_setting('kalvo.login');
BEGIN
    EXECUTE format('GRANT EXECUTE ON FUNCTION Session_Started(), Session_Login(text, timestamptz), '
                   'Session_Logout(), Session_Level(timestamptz) TO %I', login);
    EXECUTE format('GRANT SELECT ON Level_Rules TO %I', login);
    -- The masked reads' test of a session's level: its pid, its level and
    -- the hash of the key only that session holds (schema.sql).
    EXECUTE format('GRANT SELECT (Backend_PID, Level, Codes_Key) ON Session_Levels TO %I', login);
END
$$;

-- Alerts (server/alerts.sql, where it is loaded): the rules are read and kept
-- like the other reference tables; the alerts are only read, and
-- acknowledged through Alerts_Acknowledge, which records who and when. Only
-- the server's triggers write them.
DO $$
DECLARE
    login text := current_setting('kalvo.login');
BEGIN
    IF to_regclass('AlertRules') IS NULL THEN
        RETURN;
    END IF;
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON AlertRules TO %I', login);
    EXECUTE format('GRANT SELECT ON Alerts TO %I', login);
    EXECUTE format('GRANT EXECUTE ON FUNCTION Alerts_Acknowledge(bigint) TO %I', login);
    -- The mail watcher, run under a workstation's login, records what it mailed.
    EXECUTE format('GRANT EXECUTE ON FUNCTION Alerts_Mailed(bigint) TO %I', login);
END
$$;

-- Bills (server/bills.sql, where it is loaded): formats, bills, their lines
-- and matches are read and kept like the reference tables, at level 9.
DO $$
DECLARE
    login text := current_setting('kalvo.login');
BEGIN
    IF to_regclass('Bills') IS NULL THEN
        RETURN;
    END IF;
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON Bill_Formats, Bills TO %I', login);
    EXECUTE format('GRANT SELECT, INSERT, DELETE ON Bill_Lines, Bill_Matches TO %I', login);
    -- Matching and the reconciliation's reads run in the login's own rights,
    -- so the level guards of the tables hold.
    EXECUTE format('GRANT EXECUTE ON FUNCTION Bill_Dialled_Number(text, text), Bill_Match(bigint), '
                   'Bill_Line_Calls(bigint), Bill_Matched_Lines(bigint), '
                   'Bill_Unmatched_Lines(bigint), Bill_Unbilled_Calls(bigint), '
                   'Bill_Totals(bigint) TO %I', login);
END
$$;

-- Codes masked below level 5 (schema.sql): the login reads the calls, their
-- per-day code summary, PinNumbers and AccountCode through views of the
-- same names in a schema named after it, which the default search path
-- ("$user", public) puts first (Masked_Views_Make); its right to read the
-- real code columns of the tables is taken away. A login whose search path
-- was set by hand must keep its own schema first. -v masked_codes=off
-- leaves the login the tables themselves, masked by the program alone
-- (server/README.md).
\if :{?masked_codes}
\else
\set masked_codes on
\endif
-- A database made before the masks kept in the rows (server/README.md says
-- how to bring it up to date) keeps the program's masking, with a warning.
SELECT lower(:'masked_codes') NOT IN ('off', 'false', 'no', '0') AS masked_codes_on,
       (SELECT count(*) = 6 FROM pg_attribute AS a
        WHERE a.attrelid IN (to_regclass('telephonecalls'), to_regclass('callsummary_code'),
                             to_regclass('pinnumbers'), to_regclass('accountcode'))
          AND a.attname IN ('pincode_mask', 'accountcode_mask', 'number_mask', 'code_mask')
          AND NOT a.attisdropped)
       AND to_regproc('masked_views_make') IS NOT NULL AS masks_kept \gset
\if :masked_codes_on
\if :masks_kept
SELECT Masked_Views_Make(:'login');
\else
DO $$ BEGIN RAISE WARNING 'roles.sql: this database keeps no code masks yet, so the codes are '
                          'masked by the program alone (server/README.md)'; END $$;
\endif
\elif :masks_kept
SELECT Masked_Views_Drop(:'login');
\endif
