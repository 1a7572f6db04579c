-- Tells the workstations that new calls were written, so that an open live
-- panel reads the newest calls when there are new ones instead of on a short
-- timer whether or not anything changed.
--
-- Load after schema.sql (and alerts.sql), as the schema's owner:
--   psql -v ON_ERROR_STOP=1 -d Kalvo -f server/live_notify.sql
-- Loading it again changes nothing.
--
-- One NOTIFY on the channel kalvo_calls, with an empty payload, per insert
-- statement that wrote at least one call. The server delivers it at commit
-- and folds identical notifications of one transaction into one, so a
-- transaction of many inserts is one notification however many calls it
-- wrote; a rolled-back insert tells nobody. Nothing is told of updates or
-- deletes: the panel's slow safety refresh picks those up.

CREATE OR REPLACE FUNCTION TelephoneCalls_Notify_Live() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT FROM new_calls) THEN
        PERFORM pg_notify('kalvo_calls', '');
    END IF;
    RETURN NULL;
END
$$;

CREATE OR REPLACE TRIGGER TelephoneCalls_Notify_Live AFTER INSERT ON TelephoneCalls
    REFERENCING NEW TABLE AS new_calls
    FOR EACH STATEMENT EXECUTE FUNCTION TelephoneCalls_Notify_Live();
