-- A live feed for the demonstration database: demo_feed_call() writes one new
-- call, made now, the way the rating program would: a call type and route
-- drawn as demo_data.sql draws them, an extension, trunk line, number and
-- codes taken from the reference tables with their names copied, the cost
-- rated with the department's mark-up, the display texts in the same formats,
-- and the call charged to the budgets of its extension and PIN.
--
--   psql -d Kalvo -f server/demo_feed.sql            (as the schema's owner)
--   psql -d Kalvo -c 'SELECT demo_feed_call()'       (returns the call's id)
--
-- scripts/demo calls it every few seconds while the program runs. It writes
-- nothing (and returns NULL) while the reference tables are empty.

CREATE OR REPLACE FUNCTION demo_feed_call() RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
    now_ts     timestamp := date_trunc('second', localtimestamp);
    u          double precision := random();
    call_type  text;
    route      text;
    inbound    boolean;
    outbound   boolean;
    duration   integer;
    ring       integer;
    cents      bigint := 0;
    vat_cents  bigint;
    pool       text;
    number_out text;
    area_name  text;
    dest_name  text := '';
    acc_code   text := '';
    acc_name   text := '';
    pin_code   text := '';
    pin_name   text := '';
    ext        record;
    trunk      record;
    plan       record;
    entry      record;
    id         bigint;
BEGIN
    call_type := CASE WHEN u < 0.44 THEN 'O' WHEN u < 0.49 THEN 'OT'
                      WHEN u < 0.80 THEN 'I' WHEN u < 0.85 THEN 'IT'
                      WHEN u < 0.985 THEN 'U'
                      -- codes outside the five the workstation knows
                      WHEN u < 0.995 THEN 'X' ELSE 'Z' END;
    u := random();
    route := CASE WHEN u < 0.32 THEN 'Local' WHEN u < 0.54 THEN 'National'
                  WHEN u < 0.80 THEN 'Mobile' WHEN u < 0.85 THEN 'International'
                  WHEN u < 0.92 THEN 'Neotel' ELSE 'VOIP' END;
    inbound := call_type IN ('I', 'IT', 'U');
    outbound := call_type IN ('O', 'OT');

    u := random();
    duration := CASE WHEN call_type = 'U' THEN 0
                     WHEN outbound AND random() < 0.03 THEN 0     -- nobody answered
                     WHEN u < 0.03 THEN 1200 + floor(random() * 5400)::integer
                     WHEN u < 0.30 THEN 30 + floor(-ln(1 - random()) * 400)::integer
                     ELSE 3 + floor(-ln(1 - random()) * 90)::integer END;
    ring := CASE WHEN call_type = 'U' THEN 8 + floor(random() * 60)::integer
                 ELSE 2 + floor(random() * 18)::integer END;

    -- The extension with its department and division as the call lists copy them.
    SELECT x.Number,
           trim(coalesce(x.FirstName, '') || ' ' || coalesce(x.LastName, '')) AS name,
           coalesce(d.DepartmentID, '') AS department_id,
           coalesce(d.Department_Number, '') AS department_number,
           coalesce(d.Department_Name, '') AS department_name,
           coalesce(v.DivisionsID, '') AS division_id,
           coalesce(v.DivisionNumber, '') AS division_number,
           coalesce(v.DivisionName, '') AS division_name,
           1 + coalesce(m.MarkUp_Per, 0) / 100 AS markup
    INTO ext
    FROM Extensions x
    LEFT JOIN Departments d ON d.DepartmentID = x.DepartmentID AND d.Order_index <> 0
    LEFT JOIN Divisions v ON v.DivisionsID = d.DivisionID AND v.Order_index <> 0
    LEFT JOIN MarkUpRates m ON m.MarkupID = d.MarkUpID
    -- staff make most calls; the extensions nobody assigned only a few
    ORDER BY (x.Unknown_Ext = 0 OR random() < 0.05) DESC, random()
    LIMIT 1;
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;

    -- The trunk line: landline, GSM, Neotel or SIP lines out, landline and
    -- Neotel lines in, now and then the line nobody configured.
    pool := CASE WHEN inbound AND route <> 'VOIP' THEN NULL
                 WHEN route = 'Mobile' THEN 'GRP-GSM' WHEN route = 'Neotel' THEN 'GRP-NEO'
                 WHEN route = 'VOIP' THEN 'GRP-SIP' ELSE 'GRP-ISDN' END;
    SELECT t.TrunkNumber, t.TrunkName INTO trunk
    FROM TrunkLines t
    ORDER BY CASE WHEN random() < 0.004 THEN t.Unknown_Trunk = 1
                  WHEN pool IS NULL THEN t.TrunkGroupBcc IN ('GRP-ISDN', 'GRP-NEO')
                  ELSE t.TrunkGroupBcc = pool END DESC,
             random()
    LIMIT 1;
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;

    -- The number plan of the route: prefix, place, digits, rate a second and
    -- connection charge.
    SELECT p.* INTO plan
    FROM (VALUES ('Local',         '011',   'Johannesburg',   7, 0.0075, 0.10),
                 ('Local',         '011',   'Sandton',        7, 0.0075, 0.10),
                 ('Local',         '011',   'Kempton Park',   7, 0.0075, 0.10),
                 ('National',      '021',   'Cape Town',      7, 0.0158, 0.10),
                 ('National',      '031',   'Durban',         7, 0.0158, 0.10),
                 ('National',      '012',   'Pretoria',       7, 0.0158, 0.10),
                 ('National',      '041',   'Port Elizabeth', 7, 0.0158, 0.10),
                 ('Mobile',        '082',   'Vodacom Mobile', 7, 0.0283, 0.10),
                 ('Mobile',        '072',   'Vodacom Mobile', 7, 0.0283, 0.10),
                 ('Mobile',        '083',   'MTN Mobile',     7, 0.0283, 0.10),
                 ('Mobile',        '084',   'Cell C Mobile',  7, 0.0283, 0.10),
                 ('International', '0044',  'United Kingdom', 8, 0.0550, 0.25),
                 ('International', '0049',  'Germany',        8, 0.0550, 0.25),
                 ('International', '00267', 'Botswana',       8, 0.0450, 0.25),
                 ('Neotel',        '0105',  'Neotel Network', 6, 0.0060, 0.05),
                 ('VOIP',          '087',   'VoIP Network',   7, 0.0040, 0.00))
         p(plan_route, prefix, area, digits, rate, connect)
    WHERE p.plan_route = route
    ORDER BY random()
    LIMIT 1;
    area_name := plan.area;

    -- A third of the calls go to (or come from) a number of the directory.
    IF random() < 0.33 THEN
        SELECT d.PhoneNumber, d.DestinationName INTO entry
        FROM Destinations d
        WHERE d.PhoneNumber LIKE plan.prefix || '%'
          AND length(d.PhoneNumber) = length(plan.prefix) + plan.digits
        ORDER BY random()
        LIMIT 1;
        IF FOUND THEN
            number_out := entry.PhoneNumber;
        END IF;
    END IF;
    IF number_out IS NULL THEN
        number_out := plan.prefix || lpad(floor(random() * 10 ^ plan.digits)::bigint::text,
                                          plan.digits, '0');
    END IF;
    -- The name the directory gives the number, as the rating program looks it up.
    SELECT d.DestinationName INTO dest_name
    FROM Destinations d WHERE d.PhoneNumber = number_out
    ORDER BY d.DestinationID LIMIT 1;
    dest_name := coalesce(dest_name, '');

    IF outbound THEN
        IF duration > 0 THEN
            cents := floor((plan.connect + plan.rate * duration) * ext.markup * 100 + 0.5)::bigint;
        END IF;
        IF random() < 0.12 THEN
            SELECT p.Number, trim(coalesce(p.FirstName, '') || ' ' || coalesce(p.LastName, ''))
            INTO pin_code, pin_name
            FROM PinNumbers p WHERE p.Unknown_PinNumber = 0 ORDER BY random() LIMIT 1;
        END IF;
        IF random() < 0.08 THEN
            SELECT a.Code, trim(coalesce(a.FirstName, '') || ' ' || coalesce(a.LastName, ''))
            INTO acc_code, acc_name
            FROM AccountCode a WHERE a.Unknown_AccCode = 0 ORDER BY random() LIMIT 1;
        END IF;
        pin_code := coalesce(pin_code, '');
        pin_name := coalesce(pin_name, '');
        acc_code := coalesce(acc_code, '');
        acc_name := coalesce(acc_name, '');
    END IF;
    vat_cents := (cents * 115 + 50) / 100;  -- VAT 15 %, rounded

    INSERT INTO TelephoneCalls (
        CallDateTime, CallType, CallMarker, Extension, ExtensionName, NumberOut,
        AreaName, DestinationName, Carrier_Route, Duration, CallCost, CallCost_VAT,
        TrunkNumber, TrunkName, DivisionsID, Division_Number, Division_Name,
        DepartmentID, Department_Number, Department_Name, AccountCode, AccountName,
        PinCode, PinName, Show_CallDateTime, Show_Duration, Show_RingTime,
        Show_CallCost, Show_CallCostVAT, Show_AccDummy, Show_PinDummy)
    VALUES (
        now_ts, call_type, 1, ext.Number, ext.name, number_out,
        area_name, dest_name, route, duration, cents * 0.01, vat_cents * 0.01,
        trunk.TrunkNumber, trunk.TrunkName, ext.division_id, ext.division_number,
        ext.division_name, ext.department_id, ext.department_number, ext.department_name,
        acc_code, acc_name, pin_code, pin_name,
        to_char(now_ts, 'DD/MM/YYYY HH24:MI:SS'),
        -- M:SS, MM:SS, H:MM:SS or HH:MM:SS: no leading zero on the first field
        CASE WHEN duration < 3600
             THEN (duration / 60) || ':' || lpad((duration % 60)::text, 2, '0')
             ELSE (duration / 3600) || ':' || lpad((duration % 3600 / 60)::text, 2, '0')
                  || ':' || lpad((duration % 60)::text, 2, '0') END,
        (ring / 60) || ':' || lpad((ring % 60)::text, 2, '0'),
        'R' || (cents / 100) || ',' || lpad((cents % 100)::text, 2, '0'),
        'R' || (vat_cents / 100) || ',' || lpad((vat_cents % 100)::text, 2, '0'),
        CASE WHEN acc_code <> '' THEN '*****' ELSE '' END,
        CASE WHEN pin_code <> '' THEN '*****' ELSE '' END)
    RETURNING TelephoneCallID INTO id;

    -- The server side charges each call, VAT included, to the budgets of its
    -- extension and PIN.
    IF vat_cents > 0 THEN
        UPDATE Budgets b
        SET Used = b.Used + vat_cents * 0.01,
            Balance = b.Budget - (b.Used + vat_cents * 0.01)
        WHERE (b.Budget_ID = 0 AND b.Number = ext.Number)
           OR (b.Budget_ID = 1 AND pin_code <> '' AND b.Number = pin_code);
    END IF;
    RETURN id;
END
$$;
