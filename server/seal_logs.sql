-- Makes the server the only writer of the three logs in a database made
-- before it was (an existing Kalvo database of release 16):
--
--   PGOPTIONS='-c role=kalvo_owner' psql -v ON_ERROR_STOP=1 -d Kalvo -f server/seal_logs.sql
--   psql -v ON_ERROR_STOP=1 -d Kalvo -v login=NAME -f server/roles.sql   (again, per login)
--
-- Run it as the schema's owner, in one transaction; running it again changes
-- nothing. The numbers of the logs become GENERATED ALWAYS and their
-- sequences move past the highest number in use, so rows inserted with
-- numbers of their own (ahead of the sequence, as a workstation could) no
-- longer make the next entries fail. Every role but the owner loses the
-- right to insert, change or delete log rows; the roles that could insert
-- audit entries may call the log functions instead, so the workstations go on
-- logging before roles.sql runs again. The part between the markers below is
-- the same as the section of schema.sql (tests/scripts/check_seal_logs.sh
-- compares them).

SET client_min_messages = warning;

BEGIN;

DO $$
DECLARE
    t record;
    seq regclass;
    top bigint;
BEGIN
    FOR t IN SELECT * FROM (VALUES ('exceptions', 'exceptionid'), ('audittrails', 'audittrailid'),
                                   ('remote_sessionlog', 'remote_sessionlogid')) v(tab, col) LOOP
        EXECUTE format('ALTER TABLE %I ALTER COLUMN %I SET GENERATED ALWAYS', t.tab, t.col);
        seq := pg_get_serial_sequence(t.tab, t.col)::regclass;
        EXECUTE format('SELECT max(%I) FROM %I', t.col, t.tab) INTO top;
        IF top > coalesce(pg_sequence_last_value(seq), 0) THEN
            PERFORM setval(seq, top);
        END IF;
    END LOOP;
END
$$;

-- Log writing (begin)
--
-- One function per log; each inserts one row and returns its number
-- (PL/pgSQL, which keeps the insert's plan for the session's next calls). They
-- run with their owner's rights (the schema's owner), so the caller needs
-- none on the tables, and they take only what the workstation knows: the
-- texts and codes of the entry and, for the session log, its own user and
-- computer name. The number comes from the table's identity, the time from
-- the server's clock at the moment of the insert (cut to the second, read in
-- the session's time zone, which the workstation sets to its own so that the
-- trail windows' day, month and year ranges match its calendar), and an
-- audit entry is never archived when written. The search path is fixed
-- (temporary schema last) so that a caller cannot put a table or function of
-- its own in front of the real ones.
--
-- server/seal_logs.sql runs this section again when it upgrades a database
-- made before the logs were written here: keep it to statements that may
-- run again on a database that has them.

CREATE OR REPLACE FUNCTION Exceptions_Write(source text, message text, exceptiontype text)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER AS $$
DECLARE
    id integer;
BEGIN
    INSERT INTO Exceptions (Source, Message, ExceptionType, CreatedDateTime)
    VALUES ($1, $2, $3, date_trunc('second', clock_timestamp()::timestamp))
    RETURNING ExceptionID INTO id;
    RETURN id;
END
$$;

CREATE OR REPLACE FUNCTION AuditTrails_Write(audittype integer, itemid integer, itemname text,
                                             auditsource text)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER AS $$
DECLARE
    id integer;
BEGIN
    INSERT INTO AuditTrails (AuditType, ItemID, ItemName, AuditSource, AuditDateTime, Archived)
    VALUES ($1, $2, $3, $4, date_trunc('second', clock_timestamp()::timestamp), false)
    RETURNING AuditTrailID INTO id;
    RETURN id;
END
$$;

-- The same with the workstation's own key of the entry: an entry whose
-- answer the connection lost (a server that failed over) is sent again with
-- its key, and the server stores it once. The key's row goes with the entry
-- in one transaction, so a key is known exactly when its entry is kept.
CREATE TABLE IF NOT EXISTS AuditTrails_Keys (
    EntryKey     uuid PRIMARY KEY,
    AuditTrailID integer NOT NULL
);

CREATE OR REPLACE FUNCTION AuditTrails_Write_Once(entrykey uuid, audittype integer,
                                                  itemid integer, itemname text,
                                                  auditsource text)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER AS $$
DECLARE
    id integer;
BEGIN
    SELECT k.AuditTrailID INTO id FROM AuditTrails_Keys k WHERE k.EntryKey = $1;
    IF FOUND THEN
        RETURN id;
    END IF;
    id := AuditTrails_Write($2, $3, $4, $5);
    INSERT INTO AuditTrails_Keys (EntryKey, AuditTrailID) VALUES ($1, id);
    RETURN id;
END
$$;

CREATE OR REPLACE FUNCTION Remote_SessionLog_Write(connect_user text, eventid integer,
                                                   eventstr text)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER AS $$
DECLARE
    id integer;
BEGIN
    INSERT INTO Remote_SessionLog (Connect_User, Connect_DateTime, EventID, EventStr)
    VALUES ($1, date_trunc('second', clock_timestamp()::timestamp), $2, $3)
    RETURNING Remote_SessionLogID INTO id;
    RETURN id;
END
$$;

DO $$
DECLARE
    f text;
BEGIN
    FOREACH f IN ARRAY ARRAY['Exceptions_Write(text, text, text)',
                             'AuditTrails_Write(integer, integer, text, text)',
                             'AuditTrails_Write_Once(uuid, integer, integer, text, text)',
                             'Remote_SessionLog_Write(text, integer, text)'] LOOP
        EXECUTE format('ALTER FUNCTION %s SET search_path = pg_catalog, %I, pg_temp',
                       f, current_schema());
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    END LOOP;
END
$$;

-- Log writing (end)

-- Who may write the logs now: the owner alone on the tables, the former
-- writers through the functions.
DO $$
DECLARE
    g record;
BEGIN
    FOR g IN SELECT DISTINCT c.relname, a.grantee, a.privilege_type
             FROM pg_class c, aclexplode(c.relacl) a
             WHERE c.oid IN ('audittrails'::regclass, 'exceptions'::regclass,
                             'remote_sessionlog'::regclass)
               AND a.grantee <> c.relowner
               AND a.privilege_type IN ('INSERT', 'UPDATE', 'DELETE', 'TRUNCATE') LOOP
        IF g.relname = 'audittrails' AND g.privilege_type = 'INSERT' AND g.grantee <> 0 THEN
            EXECUTE format('GRANT EXECUTE ON FUNCTION Exceptions_Write(text, text, text), '
                           'AuditTrails_Write(integer, integer, text, text), '
                           'AuditTrails_Write_Once(uuid, integer, integer, text, text), '
                           'Remote_SessionLog_Write(text, integer, text) TO %s',
                           g.grantee::regrole);
        END IF;
        EXECUTE format('REVOKE %s ON %I FROM %s', g.privilege_type, g.relname,
                       CASE WHEN g.grantee = 0 THEN 'PUBLIC'
                            ELSE g.grantee::regrole::text END);
    END LOOP;
END
$$;

COMMIT;
