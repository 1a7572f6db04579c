-- Adds the per-day call summaries to a database made before them (an
-- existing Kalvo database of release 16), sums its calls into them and
-- starts the triggers that keep them:
--
--   PGOPTIONS='-c role=kalvo_owner' psql -v ON_ERROR_STOP=1 -d Kalvo -f server/build_summaries.sql
--   psql -v ON_ERROR_STOP=1 -d Kalvo -v login=NAME -f server/roles.sql   (again, per login)
--
-- Run it as the schema's owner. It is one transaction: writers of calls wait
-- from the moment the triggers exist until the sums are in (about a minute
-- for ten million calls), so no call is counted twice or missed. The part
-- between the markers below is the same as the section of schema.sql
-- (tests/scripts/check_build_summaries.sh compares them); a database that
-- has the summaries already is refused; sum them again with
--   SELECT TelephoneCalls_Summaries_Rebuild();

SET client_min_messages = warning;

BEGIN;

DO $$
BEGIN
    IF to_regclass('CallSummary_Extension') IS NOT NULL THEN
        RAISE EXCEPTION 'build_summaries.sql: the database has its summaries already; '
                        'SELECT TelephoneCalls_Summaries_Rebuild() sums them again';
    END IF;
END
$$;

------------------------------------------------------------------------------
-- Per-day call summaries (begin)
--
-- The overview reports and the dashboard charts add up calls by day and by
-- extension, department, trunk line, hour, PIN and account code. Over years
-- of calls that is millions of rows a run; these tables hold the same sums a
-- day at a time, so a run reads one row per day and key for the whole days
-- of its range and the calls themselves only for a partial first or last
-- day.
--
-- They are kept by the server, whatever writes the calls: statement-level
-- AFTER triggers on TelephoneCalls (insert, update, delete, truncate) read
-- the statement's rows from its transition tables and add the differences,
-- grouped, with INSERT ... ON CONFLICT DO UPDATE, so concurrent writers add
-- to the same row without losing each other's updates; a row whose count
-- reaches zero is deleted. An insert or delete of one call (the live feed,
-- the rating program), or a change of one that keeps its keys (a new cost),
-- has nothing to group: it changes the four tables in one statement without
-- grouping, at about half the cost the grouped statements add to an insert. A trigger and not a materialized view or a
-- periodic job: those go stale between refreshes, and the live dashboards
-- show today's calls. Statement-level with transition tables and not
-- row-level: a bulk load of a million calls makes one grouped change per
-- summary row, not a million. The triggers are declared on TelephoneCalls
-- by name, so they serve a table partitioned by month as well; writes are
-- to go through TelephoneCalls itself (a statement naming one partition
-- fires that partition's triggers only), and a month dropped or detached
-- as a whole is followed by TelephoneCalls_Summaries_Rebuild over its days,
-- as is a bulk load that switches the triggers off (demo_data.sql does, and
-- sums the calls in the same transaction: that is quicker than the triggers
-- for a table filled at once).
--
-- Keys keep NULL apart from '' as the reports' GROUP BY does
-- (NULLS NOT DISTINCT makes one NULL key one row). Each table's rows
-- are ordered by their key when they are changed, so two writers lock
-- shared rows in the same order and cannot deadlock on them.
--
-- The tables, their keys and their per-call values are described once in
-- CallSummary_Definitions below; the trigger and rebuild functions are made
-- from it, so they cannot disagree with one another. server/build_summaries.sql
-- adds all of this to a database made before it.
------------------------------------------------------------------------------

-- Per day, extension and the department the call was charged to.
CREATE TABLE CallSummary_Extension (
    CallDate        date NOT NULL,
    Extension       text NOT NULL,
    ExtensionName   text,
    DepartmentID    varchar(61),
    Department_Name text,
    Calls           bigint NOT NULL,
    OutBound        bigint NOT NULL,  -- CallType O, OT
    InBound         bigint NOT NULL,  -- I, IT
    Unanswered      bigint NOT NULL,  -- U
    Duration        bigint NOT NULL,
    Out_Duration    bigint NOT NULL,  -- of the outbound calls
    CallCost        numeric NOT NULL,
    CallCost_VAT    numeric NOT NULL,
    PositiveCost    numeric NOT NULL  -- the costs above zero (see below)
);
CREATE UNIQUE INDEX CallSummary_Extension_ByKey ON CallSummary_Extension
    (CallDate, Extension, ExtensionName, DepartmentID, Department_Name) NULLS NOT DISTINCT;

-- Per day and trunk line, with the calls of each carrier route.
CREATE TABLE CallSummary_Trunk (
    CallDate            date NOT NULL,
    TrunkNumber         text,
    TrunkName           text,
    Calls               bigint NOT NULL,
    OutBound            bigint NOT NULL,
    InBound             bigint NOT NULL,
    Unanswered          bigint NOT NULL,
    Route_Local         bigint NOT NULL,
    Route_National      bigint NOT NULL,
    Route_International bigint NOT NULL,
    Route_Mobile        bigint NOT NULL,
    Route_Neotel        bigint NOT NULL,
    Route_VOIP          bigint NOT NULL,
    Duration            bigint NOT NULL,
    CallCost            numeric NOT NULL,
    CallCost_VAT        numeric NOT NULL,
    PositiveCost        numeric NOT NULL
);
CREATE UNIQUE INDEX CallSummary_Trunk_ByKey ON CallSummary_Trunk
    (CallDate, TrunkNumber, TrunkName) NULLS NOT DISTINCT;

-- Per day, hour, call type and trunk line: the busy-hour report.
CREATE TABLE CallSummary_Hour (
    CallDate    date NOT NULL,
    Callhour    integer NOT NULL,
    CallType    text NOT NULL,
    TrunkNumber text,
    Calls       bigint NOT NULL,
    Amount      bigint NOT NULL  -- the sum of CallMarker
);
CREATE UNIQUE INDEX CallSummary_Hour_ByKey ON CallSummary_Hour
    (CallDate, Callhour, CallType, TrunkNumber) NULLS NOT DISTINCT;

-- Per day, PIN and account code (most calls have neither: one row a day).
CREATE TABLE CallSummary_Code (
    CallDate     date NOT NULL,
    PinCode      text,
    PinName      text,
    AccountCode  text,
    AccountName  text,
    Calls        bigint NOT NULL,
    OutBound     bigint NOT NULL,
    Duration     bigint NOT NULL,
    Out_Duration bigint NOT NULL,
    CallCost     numeric NOT NULL,
    CallCost_VAT numeric NOT NULL,
    PositiveCost numeric NOT NULL
);
CREATE UNIQUE INDEX CallSummary_Code_ByKey ON CallSummary_Code
    (CallDate, PinCode, PinName, AccountCode, AccountName) NULLS NOT DISTINCT;

-- Per-day summaries' functions (begin)
--
-- A database whose summaries were made by an earlier release gets the
-- functions and any value column added since by running this part again,
-- as the schema's owner, in one transaction (server/README.md).

-- What each summary holds: its key as expressions over a call (named like
-- the columns) and each value as the call's share, added up per key. The
-- column lists follow the tables' column order. PositiveCost adds only the
-- costs above zero: a refund (a negative cost) lowers a day's CallCost, so
-- only this sum bounds the spending of any window within the day (the
-- alert rules' amount bursts take it as their bound).
CREATE OR REPLACE FUNCTION CallSummary_Definitions(
    OUT summary text, OUT keys text[], OUT key_exprs text[], OUT vals text[], OUT val_exprs text[])
RETURNS SETOF record LANGUAGE sql IMMUTABLE AS $$
    VALUES
    ('CallSummary_Extension',
     ARRAY['CallDate', 'Extension', 'ExtensionName', 'DepartmentID', 'Department_Name'],
     ARRAY['CallDate', 'Extension', 'ExtensionName', 'DepartmentID', 'Department_Name'],
     ARRAY['Calls', 'OutBound', 'InBound', 'Unanswered', 'Duration', 'Out_Duration', 'CallCost',
           'CallCost_VAT', 'PositiveCost'],
     ARRAY['1', '(CallType IN (''O'', ''OT''))::integer', '(CallType IN (''I'', ''IT''))::integer',
           '(CallType = ''U'')::integer', 'Duration',
           'CASE WHEN CallType IN (''O'', ''OT'') THEN Duration ELSE 0 END', 'CallCost',
           'CallCost_VAT', 'greatest(CallCost, 0)']),
    ('CallSummary_Trunk',
     ARRAY['CallDate', 'TrunkNumber', 'TrunkName'],
     ARRAY['CallDate', 'TrunkNumber', 'TrunkName'],
     ARRAY['Calls', 'OutBound', 'InBound', 'Unanswered', 'Route_Local', 'Route_National',
           'Route_International', 'Route_Mobile', 'Route_Neotel', 'Route_VOIP', 'Duration',
           'CallCost', 'CallCost_VAT', 'PositiveCost'],
     ARRAY['1', '(CallType IN (''O'', ''OT''))::integer', '(CallType IN (''I'', ''IT''))::integer',
           '(CallType = ''U'')::integer', '(Carrier_Route = ''Local'')::integer',
           '(Carrier_Route = ''National'')::integer', '(Carrier_Route = ''International'')::integer',
           '(Carrier_Route = ''Mobile'')::integer', '(Carrier_Route = ''Neotel'')::integer',
           '(Carrier_Route = ''VOIP'')::integer', 'Duration', 'CallCost', 'CallCost_VAT',
           'greatest(CallCost, 0)']),
    ('CallSummary_Hour',
     ARRAY['CallDate', 'Callhour', 'CallType', 'TrunkNumber'],
     ARRAY['CallDate', 'EXTRACT(HOUR FROM CallDateTime)::integer', 'CallType', 'TrunkNumber'],
     ARRAY['Calls', 'Amount'],
     ARRAY['1', 'CallMarker']),
    ('CallSummary_Code',
     ARRAY['CallDate', 'PinCode', 'PinName', 'AccountCode', 'AccountName'],
     ARRAY['CallDate', 'PinCode', 'PinName', 'AccountCode', 'AccountName'],
     ARRAY['Calls', 'OutBound', 'Duration', 'Out_Duration', 'CallCost', 'CallCost_VAT',
           'PositiveCost'],
     ARRAY['1', '(CallType IN (''O'', ''OT''))::integer', 'Duration',
           'CASE WHEN CallType IN (''O'', ''OT'') THEN Duration ELSE 0 END', 'CallCost',
           'CallCost_VAT', 'greatest(CallCost, 0)'])
$$;

-- Makes the functions that keep the summaries from the definitions above:
--   TelephoneCalls_Summaries_Insert / _Delete / _Update  the statement triggers,
--   TelephoneCalls_Summaries_Truncate                     empties them,
--   TelephoneCalls_Summaries_Rebuild(first, last)         sums the calls again.
-- They run with their owner's rights (SECURITY DEFINER), so whoever may write
-- the calls keeps the summaries without any right on them, and with a fixed
-- search path so a writer cannot put tables of its own in front.
CREATE OR REPLACE FUNCTION CallSummary_Make_Functions() RETURNS void
LANGUAGE plpgsql AS $make$
DECLARE
    d record;
    -- The differences of one table from a relation of calls: per key, each
    -- value summed (add), summed and negated (sub), or times the row's sign
    -- column (+1 new, -1 old) and summed (mix). Only a change multiplies
    -- per row; loads and deletes sum as a plain GROUP BY does.
    delta_add text;
    delta_sub text;
    delta_mix text;
    agg text;
    upsert text;
    ins text := '';
    del text := '';
    upd text := '';
    -- The same for a statement of one call (one row in, one row out): no
    -- grouping, and one statement for all four tables.
    n integer := 0;
    key_list text;
    one_add text;
    one_sub text;
    one_upsert text;
    ins_one text[] := '{}';
    del_one text[] := '{}';
    upd_one text[] := '{}';
    upd_keys text[] := '{}';
    dead_one text[] := '{}';
    dead_vars text := '';
    purge_one text := '';
    reb text := '';
    trunc text := '';
    head text;
    -- The masks a summary keeps beside its codes (once the masks' section
    -- has given it their columns): its columns, and their values over the
    -- row named d, m or n, each the code's own mask as Code_Mask gives it.
    mask_expr constant text := ', CASE WHEN coalesce(%1$s.%2$s, '''') = '''' THEN %1$s.%2$s '
                               'ELSE Code_Mask(%3$L, %1$s.%2$s) END';
    mi integer;
    mask_codes text[];
    mask_kinds text[];
    mask_cols text[];
    masks_d text;
    masks_m text;
    masks_n text;
    cols text;
    one_new text;
BEGIN
    FOR d IN SELECT * FROM CallSummary_Definitions() LOOP
        delta_add := NULL;
        delta_sub := NULL;
        mask_codes := '{}';
        mask_kinds := '{}';
        mask_cols := '{}';
        IF to_regprocedure('Code_Masks_Kept(regclass)') IS NOT NULL THEN
            EXECUTE 'SELECT coalesce(array_agg(k.code ORDER BY k.kind), ''{}''), '
                    'coalesce(array_agg(k.kind ORDER BY k.kind), ''{}''), '
                    'coalesce(array_agg(k.mask ORDER BY k.kind), ''{}'') '
                    'FROM (SELECT ''account_masks'' AS kind, * FROM Code_Masks_Kept(''account_masks'') '
                    'UNION ALL SELECT ''pin_masks'', * FROM Code_Masks_Kept(''pin_masks'')) AS k '
                    'WHERE k.tab = lower($1) AND EXISTS (SELECT FROM pg_attribute AS a '
                    'WHERE a.attrelid = to_regclass($1) AND a.attname = k.mask AND NOT a.attisdropped)'
                INTO mask_codes, mask_kinds, mask_cols USING d.summary;
        END IF;
        masks_d := '';
        masks_m := '';
        masks_n := '';
        FOR mi IN 1 .. cardinality(mask_codes) LOOP
            masks_d := masks_d || format(mask_expr, 'd', mask_codes[mi], mask_kinds[mi]);
            masks_m := masks_m || format(mask_expr, 'm', mask_codes[mi], mask_kinds[mi]);
            masks_n := masks_n || format(mask_expr, 'n', mask_codes[mi], mask_kinds[mi]);
        END LOOP;
        cols := array_to_string(d.keys || d.vals || mask_cols, ', ');
        -- SELECT key AS name, ..., <agg of value> AS name, ... FROM %s GROUP BY keys
        FOREACH agg IN ARRAY ARRAY['coalesce(sum(%s), 0) AS %s', '-coalesce(sum(%s), 0) AS %s',
                                   'coalesce(sum(c.sign * (%s)), 0) AS %s'] LOOP
            delta_mix := format('SELECT %s, %s FROM %%s AS c GROUP BY %s',
                (SELECT string_agg(format('%s AS %s', e, k), ', ' ORDER BY i)
                 FROM unnest(d.key_exprs, d.keys) WITH ORDINALITY AS x(e, k, i)),
                (SELECT string_agg(format(agg, e, v), ', ' ORDER BY i)
                 FROM unnest(d.val_exprs, d.vals) WITH ORDINALITY AS x(e, v, i)),
                (SELECT string_agg(i::text, ', ' ORDER BY i)
                 FROM generate_series(1, cardinality(d.keys)) AS i));
            IF delta_add IS NULL THEN
                delta_add := delta_mix;
            ELSIF delta_sub IS NULL THEN
                delta_sub := delta_mix;
            END IF;
        END LOOP;
        n := n + 1;
        key_list := array_to_string(d.keys, ', ');
        -- SELECT key AS name, ..., value AS name, ... FROM %s (one call: its share is the sum)
        one_add := format('SELECT %s, %s FROM %%s AS c',
            (SELECT string_agg(format('%s AS %s', e, k), ', ' ORDER BY i)
             FROM unnest(d.key_exprs, d.keys) WITH ORDINALITY AS x(e, k, i)),
            (SELECT string_agg(format('%s AS %s', e, v), ', ' ORDER BY i)
             FROM unnest(d.val_exprs, d.vals) WITH ORDINALITY AS x(e, v, i)));
        one_sub := format('SELECT %s, %s FROM %%s AS c',
            (SELECT string_agg(format('%s AS %s', e, k), ', ' ORDER BY i)
             FROM unnest(d.key_exprs, d.keys) WITH ORDINALITY AS x(e, k, i)),
            (SELECT string_agg(format('-(%s) AS %s', e, v), ', ' ORDER BY i)
             FROM unnest(d.val_exprs, d.vals) WITH ORDINALITY AS x(e, v, i)));
        -- An inserted call has its masks already (its own row trigger wrote
        -- them before the statement's end), so its summary takes them from
        -- it: a function call in the select list would keep the executor
        -- from flattening it. Elsewhere the masks are looked up.
        IF cardinality(mask_cols) = 0 OR (SELECT count(*) FROM pg_attribute AS a
                WHERE a.attrelid = 'TelephoneCalls'::regclass AND a.attname = ANY (mask_cols)
                  AND NOT a.attisdropped) = cardinality(mask_cols) THEN
            one_new := format('SELECT %s, %s%s FROM %%s AS c',
                (SELECT string_agg(format('%s AS %s', e, k), ', ' ORDER BY i)
                 FROM unnest(d.key_exprs, d.keys) WITH ORDINALITY AS x(e, k, i)),
                (SELECT string_agg(format('%s AS %s', e, v), ', ' ORDER BY i)
                 FROM unnest(d.val_exprs, d.vals) WITH ORDINALITY AS x(e, v, i)),
                (SELECT coalesce(string_agg(', c.' || m, '' ORDER BY i), '')
                 FROM unnest(mask_cols) WITH ORDINALITY AS x(m, i)));
        ELSE
            one_new := format('SELECT m.*%s FROM (%s) AS m', masks_m, one_add);
        END IF;
        one_upsert := format('INSERT INTO %s AS s (%s) %%s ON CONFLICT (%s) DO UPDATE SET %s',
            d.summary, cols, key_list,
            (SELECT string_agg(format('%s = s.%s + EXCLUDED.%s', v, v, v), ', ')
             FROM unnest(d.vals) AS v));
        -- The first table's insert is the statement and the others' are its
        -- WITH parts, last table first: the executor runs the statement and
        -- then those parts in reverse order, so the tables are locked in the
        -- same order as by the statements for many calls.
        ins_one := CASE WHEN n = 1 THEN ARRAY[format(one_upsert, format(one_new, 'new_calls'))]
                        ELSE ins_one[1:1] || format('sum_%s AS (%s)', n,
                                                    format(one_upsert, format(one_new, 'new_calls')))
                             || ins_one[2:] END;
        -- Here each part returns the row it left; the statement reads the
        -- parts in the tables' order and so runs them in it.
        del_one := del_one || format('sum_%s AS (%s RETURNING s.ctid AS id, s.Calls)', n,
            format(one_upsert, CASE WHEN masks_m = '' THEN format(one_sub, 'old_calls')
                                    ELSE format('SELECT m.*%s FROM (%s) AS m', masks_m,
                                                format(one_sub, 'old_calls')) END));
        -- A change of one call that keeps its keys in every table (a new
        -- cost, route or duration) adds the difference, if any, where it was.
        upd_one := upd_one || format('sum_%s AS (%s RETURNING s.ctid AS id, s.Calls)', n,
            format(one_upsert, format('SELECT %s, %s%s FROM (%s) AS n, (%s) AS o WHERE NOT (%s)',
                (SELECT string_agg('n.' || k, ', ') FROM unnest(d.keys) AS k),
                (SELECT string_agg(format('n.%s + o.%s', v, v), ', ') FROM unnest(d.vals) AS v),
                masks_n,
                format(one_add, 'new_calls'), format(one_sub, 'old_calls'),
                (SELECT string_agg(format('n.%s + o.%s = 0', v, v), ' AND ') FROM unnest(d.vals) AS v))));
        upd_keys := upd_keys || ARRAY(SELECT e FROM unnest(d.key_exprs) AS e WHERE e <> ALL(upd_keys));
        dead_one := dead_one || format('ARRAY(SELECT id FROM sum_%s WHERE Calls = 0)', n);
        dead_vars := dead_vars || format(E'dead_%s tid[];\n', n);
        purge_one := purge_one || format(E'IF dead_%s <> ''{}'' THEN DELETE FROM %s WHERE ctid = ANY(dead_%s); END IF;\n',
                                         n, d.summary, n);
        upsert := format('INSERT INTO %s AS s (%s) SELECT d.*%s FROM (%%s) AS d %%s ORDER BY %s '
                         'ON CONFLICT (%s) DO UPDATE SET %s',
            d.summary, cols, masks_d,
            (SELECT string_agg(format('d.%s', k), ', ') FROM unnest(d.keys) AS k),
            array_to_string(d.keys, ', '),
            (SELECT string_agg(format('%s = s.%s + EXCLUDED.%s', v, v, v), ', ')
             FROM unnest(d.vals) AS v));
        -- Inserted calls only ever add.
        ins := ins || format(upsert,
                   format(delta_add, 'new_calls'), '') || E';\n';
        -- Deleted and changed calls may take a row to zero: it goes.
        del := del || format('WITH u AS (%s RETURNING s.ctid AS id, s.Calls) '
                             'SELECT array_agg(id) FILTER (WHERE Calls = 0) FROM u INTO dead;'
                             || E'\nIF dead IS NOT NULL THEN DELETE FROM %s WHERE ctid = ANY(dead); END IF;\n',
                   format(upsert, format(delta_sub, 'old_calls'), ''),
                   d.summary);
        -- A change that leaves a key's values as they were touches nothing.
        upd := upd || format('WITH u AS (%s RETURNING s.ctid AS id, s.Calls) '
                             'SELECT array_agg(id) FILTER (WHERE Calls = 0) FROM u INTO dead;'
                             || E'\nIF dead IS NOT NULL THEN DELETE FROM %s WHERE ctid = ANY(dead); END IF;\n',
                   format(upsert,
                          format(delta_mix, '(SELECT 1 AS sign, * FROM new_calls '
                                        'UNION ALL SELECT -1, * FROM old_calls)'),
                          'WHERE NOT (' || (SELECT string_agg(format('d.%s = 0', v), ' AND ')
                                            FROM unnest(d.vals) AS v) || ')'),
                   d.summary);
        -- The sums go through a work table first: a query that only makes a
        -- table may use parallel workers (an INSERT cannot). The days' rows
        -- are gone and writers wait, so they go in as plain inserts, in the
        -- index's order.
        reb := reb || format('DELETE FROM %s WHERE CallDate BETWEEN first_day AND last_day;'
                             || E'\nCREATE TEMP TABLE callsummary_rebuild AS %s;'
                             || E'\nINSERT INTO %s (%s) SELECT d.*%s FROM pg_temp.callsummary_rebuild AS d ORDER BY %s;'
                             || E'\nDROP TABLE pg_temp.callsummary_rebuild;\n',
                   d.summary,
                   format(delta_add, '(SELECT * FROM TelephoneCalls '
                                     'WHERE CallDate BETWEEN first_day AND last_day)'),
                   d.summary, cols, masks_d,
                   (SELECT string_agg(i::text, ', ' ORDER BY i)
                    FROM generate_series(1, cardinality(d.keys)) AS i));
        trunc := trunc || format('TRUNCATE %s;', d.summary) || E'\n';
    END LOOP;

    head := format('LANGUAGE plpgsql SECURITY DEFINER SET search_path = %I, pg_temp AS ',
                   current_schema());
    -- A statement of one call (the live feed, the rating program) takes the
    -- one-call statement; it is as exact as the grouped ones, which serve
    -- every other.
    EXECUTE 'CREATE OR REPLACE FUNCTION TelephoneCalls_Summaries_Insert() RETURNS trigger '
            || head || quote_literal(
               E'BEGIN\nPERFORM FROM new_calls OFFSET 1;\nIF NOT FOUND THEN\n'
               || E'WITH ' || array_to_string(ins_one[2:], E',\n') || E'\n' || ins_one[1]
               || E';\nRETURN NULL;\nEND IF;\n' || ins || E'RETURN NULL;\nEND');
    EXECUTE 'CREATE OR REPLACE FUNCTION TelephoneCalls_Summaries_Delete() RETURNS trigger '
            || head || quote_literal(
               E'DECLARE dead tid[];\n' || dead_vars
               || E'BEGIN\nPERFORM FROM old_calls OFFSET 1;\nIF NOT FOUND THEN\n'
               || E'WITH ' || array_to_string(del_one, E',\n') || E'\nSELECT '
               || array_to_string(dead_one, ', ') || E' INTO '
               || (SELECT string_agg('dead_' || i, ', ') FROM generate_series(1, n) AS i)
               || E';\n' || purge_one || E'RETURN NULL;\nEND IF;\n' || del || E'RETURN NULL;\nEND');
    EXECUTE 'CREATE OR REPLACE FUNCTION TelephoneCalls_Summaries_Update() RETURNS trigger '
            || head || quote_literal(
               E'DECLARE dead tid[];\n' || dead_vars
               || E'BEGIN\nPERFORM FROM (SELECT ROW(' || array_to_string(upd_keys, ', ')
               || ') AS k FROM old_calls AS c) AS o, (SELECT ROW(' || array_to_string(upd_keys, ', ')
               || E') AS k FROM new_calls AS c) AS n\nWHERE o.k IS NOT DISTINCT FROM n.k '
               || E'AND NOT EXISTS (SELECT FROM old_calls OFFSET 1);\nIF FOUND THEN\n'
               || E'WITH ' || array_to_string(upd_one, E',\n') || E'\nSELECT '
               || array_to_string(dead_one, ', ') || E' INTO '
               || (SELECT string_agg('dead_' || i, ', ') FROM generate_series(1, n) AS i)
               || E';\n' || purge_one || E'RETURN NULL;\nEND IF;\n' || upd || E'RETURN NULL;\nEND');
    EXECUTE 'CREATE OR REPLACE FUNCTION TelephoneCalls_Summaries_Truncate() RETURNS trigger '
            || head || quote_literal(E'BEGIN\n' || trunc || E'RETURN NULL;\nEND');
    -- Writers wait meanwhile (SHARE lock), so no call slips between the
    -- delete and the sums. NULL limits: every day. The memory lets each sum
    -- be one hash over the calls rather than a sort of them on disk.
    EXECUTE 'CREATE OR REPLACE FUNCTION TelephoneCalls_Summaries_Rebuild('
            'first_day date DEFAULT NULL, last_day date DEFAULT NULL) RETURNS void '
            || 'SET work_mem = ''256MB'' ' || head || quote_literal(
               E'BEGIN\nLOCK TABLE TelephoneCalls IN SHARE MODE;\n'
               || E'first_day := coalesce(first_day, ''-infinity'');\n'
               || E'last_day := coalesce(last_day, ''infinity'');\n'
               || reb || E'END');
    REVOKE ALL ON FUNCTION TelephoneCalls_Summaries_Rebuild(date, date) FROM PUBLIC;
END
$make$;

-- Gives each summary the value columns its definition has and its table
-- lacks (a summary made before them; each value added since is a cost, so
-- numeric), then makes the functions again and sums every day anew, since a
-- new column knows nothing of the calls already summed. Running it again
-- changes nothing. The alert rules, which bound their windows by these
-- sums, are compiled again with them.
CREATE OR REPLACE FUNCTION CallSummary_Keep_Columns() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    d record;
    v text;
    added boolean := false;
BEGIN
    FOR d IN SELECT * FROM CallSummary_Definitions() LOOP
        FOREACH v IN ARRAY d.vals LOOP
            IF NOT EXISTS (SELECT FROM pg_attribute AS a
                           WHERE a.attrelid = to_regclass(d.summary) AND a.attname = lower(v)
                             AND NOT a.attisdropped) THEN
                EXECUTE format('ALTER TABLE %I ADD COLUMN %I numeric NOT NULL DEFAULT 0',
                               lower(d.summary), lower(v));
                EXECUTE format('ALTER TABLE %I ALTER COLUMN %I DROP DEFAULT', lower(d.summary), lower(v));
                added := true;
            END IF;
        END LOOP;
    END LOOP;
    IF added THEN
        PERFORM CallSummary_Make_Functions();
        PERFORM TelephoneCalls_Summaries_Rebuild();
        IF to_regprocedure('Alerts_Compile_Rules()') IS NOT NULL THEN
            PERFORM Alerts_Compile_Rules();
        END IF;
    END IF;
END
$$;

SELECT CallSummary_Make_Functions();
REVOKE ALL ON FUNCTION CallSummary_Make_Functions(), CallSummary_Keep_Columns() FROM PUBLIC;
SELECT CallSummary_Keep_Columns();

-- Per-day summaries' functions (end)

CREATE TRIGGER TelephoneCalls_Summaries_Insert AFTER INSERT ON TelephoneCalls
    REFERENCING NEW TABLE AS new_calls
    FOR EACH STATEMENT EXECUTE FUNCTION TelephoneCalls_Summaries_Insert();
CREATE TRIGGER TelephoneCalls_Summaries_Update AFTER UPDATE ON TelephoneCalls
    REFERENCING OLD TABLE AS old_calls NEW TABLE AS new_calls
    FOR EACH STATEMENT EXECUTE FUNCTION TelephoneCalls_Summaries_Update();
CREATE TRIGGER TelephoneCalls_Summaries_Delete AFTER DELETE ON TelephoneCalls
    REFERENCING OLD TABLE AS old_calls
    FOR EACH STATEMENT EXECUTE FUNCTION TelephoneCalls_Summaries_Delete();
CREATE TRIGGER TelephoneCalls_Summaries_Truncate AFTER TRUNCATE ON TelephoneCalls
    FOR EACH STATEMENT EXECUTE FUNCTION TelephoneCalls_Summaries_Truncate();

-- Per-day call summaries (end)
------------------------------------------------------------------------------

SELECT TelephoneCalls_Summaries_Rebuild();

COMMIT;

ANALYZE CallSummary_Extension, CallSummary_Trunk, CallSummary_Hour, CallSummary_Code;
