-- Checks the demonstration data written by demo_data.sql.
--
--   psql -v ON_ERROR_STOP=1 -v calls=20000 -d Kalvo -f server/check_demo_data.sql
--
-- "calls" is the count demo_data.sql was loaded with (default 300000). Every
-- broken invariant raises an exception naming it, so psql ends non-zero; when
-- all is well the script prints one line saying so.

\if :{?calls}
\else
\set calls 300000
\endif

\set QUIET on
SET client_min_messages = warning;

SELECT set_config('demo.expected_calls', (:'calls')::bigint::text, false) AS expected_calls \gset

DO $$
DECLARE
    expected bigint := current_setting('demo.expected_calls')::bigint;
    n        bigint;
    missing  text;
BEGIN
    -- release ----------------------------------------------------------------
    SELECT count(*) INTO n FROM Version_Table;
    IF n <> 1 THEN
        RAISE EXCEPTION 'Version_Table holds % rows, expected 1', n;
    END IF;
    SELECT count(*) INTO n FROM Version_Table
    WHERE Kalvo_ReleaseNo = 16 AND Kalvo_Release = 'Y2020.06';
    IF n <> 1 THEN
        RAISE EXCEPTION 'Version_Table is not release Y2020.06 / 16';
    END IF;

    -- count and time span ----------------------------------------------------
    SELECT count(*) INTO n FROM TelephoneCalls;
    IF n <> expected THEN
        RAISE EXCEPTION 'TelephoneCalls holds % calls, expected %', n, expected;
    END IF;

    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE CallDateTime > localtimestamp
       OR CallDateTime < localtimestamp - interval '13 months 1 day';
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls lie outside the last 13 months', n;
    END IF;

    IF expected >= 1000 THEN
        SELECT count(*) INTO n FROM TelephoneCalls
        WHERE CallDateTime >= localtimestamp - interval '1 day';
        IF n = 0 THEN
            RAISE EXCEPTION 'no calls in the last 24 hours';
        END IF;
    END IF;

    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE CallDate IS DISTINCT FROM CallDateTime::date OR CallMarker <> 1;
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls with a CallDate other than the day of CallDateTime or a CallMarker other than 1', n;
    END IF;

    -- call types and routes --------------------------------------------------
    IF expected >= 1000 THEN
        SELECT string_agg(t, ', ') INTO missing
        FROM unnest(ARRAY['O', 'OT', 'I', 'IT', 'U']) t
        WHERE NOT EXISTS (SELECT 1 FROM TelephoneCalls c WHERE c.CallType = t);
        IF missing IS NOT NULL THEN
            RAISE EXCEPTION 'call types missing: %', missing;
        END IF;

        IF NOT EXISTS (SELECT 1 FROM TelephoneCalls
                       WHERE CallType NOT IN ('O', 'OT', 'I', 'IT', 'U')) THEN
            RAISE EXCEPTION 'no call of a type outside O, OT, I, IT, U';
        END IF;

        SELECT string_agg(r, ', ') INTO missing
        FROM unnest(ARRAY['Local', 'National', 'International', 'Mobile', 'Neotel', 'VOIP']) r
        WHERE NOT EXISTS (SELECT 1 FROM TelephoneCalls c WHERE c.Carrier_Route = r);
        IF missing IS NOT NULL THEN
            RAISE EXCEPTION 'routes missing: %', missing;
        END IF;

        IF NOT EXISTS (SELECT 1 FROM TelephoneCalls WHERE AccountCode <> '')
           OR NOT EXISTS (SELECT 1 FROM TelephoneCalls WHERE PinCode <> '') THEN
            RAISE EXCEPTION 'no calls carry an account code or a PIN';
        END IF;

        IF NOT EXISTS (SELECT 1 FROM TelephoneCalls WHERE DestinationName <> '') THEN
            RAISE EXCEPTION 'no calls are named from the call directory';
        END IF;
    END IF;

    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE Carrier_Route NOT IN ('Local', 'National', 'International', 'Mobile', 'Neotel', 'VOIP');
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls with an unknown Carrier_Route', n;
    END IF;

    -- numbers ----------------------------------------------------------------
    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE CallType = 'U' AND (Duration <> 0 OR CallCost <> 0);
    IF n <> 0 THEN
        RAISE EXCEPTION '% unanswered calls with a duration or a cost', n;
    END IF;

    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE CallType NOT IN ('O', 'OT') AND CallCost <> 0;
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls other than outgoing carry a cost', n;
    END IF;

    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE Duration < 0 OR CallCost < 0 OR CallCost_VAT <> round(CallCost * 1.15, 2);
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose CallCost_VAT is not CallCost * 1.15 rounded', n;
    END IF;

    -- display texts ----------------------------------------------------------
    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE Show_CallDateTime IS DISTINCT FROM to_char(CallDateTime, 'DD/MM/YYYY HH24:MI:SS');
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose Show_CallDateTime is not CallDateTime as dd/mm/yyyy hh:mm:ss', n;
    END IF;

    -- M:SS below 10 minutes, MM:SS below an hour, H:MM:SS below 10 hours,
    -- HH:MM:SS above; the text read back gives Duration.
    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE Show_Duration IS NULL
       OR NOT CASE length(Show_Duration)
                  WHEN 4 THEN Show_Duration ~ '^[0-9]:[0-5][0-9]$' AND Duration < 600
                  WHEN 5 THEN Show_Duration ~ '^[1-5][0-9]:[0-5][0-9]$' AND Duration BETWEEN 600 AND 3599
                  WHEN 7 THEN Show_Duration ~ '^[1-9]:[0-5][0-9]:[0-5][0-9]$' AND Duration BETWEEN 3600 AND 35999
                  WHEN 8 THEN Show_Duration ~ '^[1-9][0-9]:[0-5][0-9]:[0-5][0-9]$' AND Duration >= 36000
                  ELSE false
              END
       OR CASE WHEN length(Show_Duration) <= 5
               THEN split_part(Show_Duration, ':', 1)::integer * 60
                    + split_part(Show_Duration, ':', 2)::integer
               ELSE split_part(Show_Duration, ':', 1)::integer * 3600
                    + split_part(Show_Duration, ':', 2)::integer * 60
                    + split_part(Show_Duration, ':', 3)::integer
          END <> Duration;
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose Show_Duration does not spell Duration as M:SS, MM:SS, H:MM:SS or HH:MM:SS', n;
    END IF;

    IF expected >= 20000 THEN
        SELECT string_agg(l::text, ', ') INTO missing
        FROM unnest(ARRAY[4, 5, 7, 8]) l
        WHERE NOT EXISTS (SELECT 1 FROM TelephoneCalls WHERE length(Show_Duration) = l);
        IF missing IS NOT NULL THEN
            RAISE EXCEPTION 'no Show_Duration of length %', missing;
        END IF;
    END IF;

    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE Show_RingTime IS NULL OR Show_RingTime !~ '^([0-9]|[1-5][0-9]):[0-5][0-9]$';
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose Show_RingTime is not M:SS or MM:SS', n;
    END IF;

    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE Show_CallCost IS NULL OR Show_CallCostVAT IS NULL
       OR Show_CallCost !~ '^R[0-9]+,[0-9]{2}$'
       OR Show_CallCostVAT !~ '^R[0-9]+,[0-9]{2}$'
       OR replace(substr(Show_CallCost, 2), ',', '.')::numeric <> CallCost
       OR replace(substr(Show_CallCostVAT, 2), ',', '.')::numeric <> CallCost_VAT;
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose cost texts are not "R" and the amount with a decimal comma', n;
    END IF;

    SELECT count(*) INTO n FROM TelephoneCalls
    WHERE Show_AccDummy IS DISTINCT FROM CASE WHEN AccountCode <> '' THEN '*****' ELSE '' END
       OR Show_PinDummy IS DISTINCT FROM CASE WHEN PinCode <> '' THEN '*****' ELSE '' END;
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose masked account code or PIN is not "*****" exactly when there is a code', n;
    END IF;

    -- copied names agree with the reference tables ---------------------------
    SELECT count(*) INTO n
    FROM TelephoneCalls c
    LEFT JOIN Extensions x ON x.Number = c.Extension
    LEFT JOIN Departments d ON d.DepartmentID = x.DepartmentID AND d.Order_index <> 0
    LEFT JOIN Divisions v ON v.DivisionsID = d.DivisionID AND v.Order_index <> 0
    WHERE x.ExtensionID IS NULL
       OR c.ExtensionName IS DISTINCT FROM trim(x.FirstName || ' ' || x.LastName)
       OR c.DepartmentID IS DISTINCT FROM coalesce(d.DepartmentID, '')
       OR c.Department_Number IS DISTINCT FROM coalesce(d.Department_Number, '')
       OR c.Department_Name IS DISTINCT FROM coalesce(d.Department_Name, '')
       OR c.DivisionsID IS DISTINCT FROM coalesce(v.DivisionsID, '')
       OR c.Division_Number IS DISTINCT FROM coalesce(v.DivisionNumber, '')
       OR c.Division_Name IS DISTINCT FROM coalesce(v.DivisionName, '');
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose extension, department or division names differ from Extensions, Departments and Divisions', n;
    END IF;

    SELECT count(*) INTO n
    FROM TelephoneCalls c
    LEFT JOIN TrunkLines t ON t.TrunkNumber = c.TrunkNumber
    WHERE t.TrunkLineID IS NULL OR c.TrunkName IS DISTINCT FROM t.TrunkName;
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose trunk line is not in TrunkLines under that name', n;
    END IF;

    SELECT count(*) INTO n
    FROM TelephoneCalls c
    LEFT JOIN AccountCode a ON a.Code = c.AccountCode
    WHERE CASE WHEN c.AccountCode = '' THEN c.AccountName <> ''
               ELSE a.AccountCodeID IS NULL
                    OR c.AccountName IS DISTINCT FROM trim(a.FirstName || ' ' || a.LastName)
          END;
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose account name differs from AccountCode', n;
    END IF;

    SELECT count(*) INTO n
    FROM TelephoneCalls c
    LEFT JOIN PinNumbers p ON p.Number = c.PinCode
    WHERE CASE WHEN c.PinCode = '' THEN c.PinName <> ''
               ELSE p.PinNumberID IS NULL
                    OR c.PinName IS DISTINCT FROM trim(p.FirstName || ' ' || p.LastName)
          END;
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose PIN holder differs from PinNumbers', n;
    END IF;

    SELECT count(*) INTO n
    FROM TelephoneCalls c
    LEFT JOIN Destinations d ON d.PhoneNumber = c.NumberOut
    WHERE c.DestinationName IS DISTINCT FROM coalesce(d.DestinationName, '');
    IF n <> 0 THEN
        RAISE EXCEPTION '% calls whose DestinationName is not the call directory''s name of NumberOut', n;
    END IF;

    -- reference tables -------------------------------------------------------
    SELECT count(*) INTO n FROM Divisions WHERE Order_index <> 0;
    IF n < 3 THEN
        RAISE EXCEPTION 'only % divisions', n;
    END IF;
    SELECT count(*) INTO n FROM Departments WHERE Order_index <> 0;
    IF n < 15 THEN
        RAISE EXCEPTION 'only % departments', n;
    END IF;
    SELECT count(*) INTO n FROM Extensions;
    IF n < 150 THEN
        RAISE EXCEPTION 'only % extensions', n;
    END IF;

    SELECT count(*) INTO n
    FROM Departments d
    LEFT JOIN Divisions v ON v.DivisionsID = d.DivisionID
    LEFT JOIN MarkUpRates m ON m.MarkupID = d.MarkUpID
    WHERE d.Order_index <> 0
      AND (v.DivisionsID IS NULL OR d.Division_Name IS DISTINCT FROM v.DivisionName
           OR m.MarkupID IS NULL OR d.Markup_Name IS DISTINCT FROM m.MarkUp_Text);
    IF n <> 0 THEN
        RAISE EXCEPTION '% departments whose division or mark-up copy differs', n;
    END IF;

    SELECT count(*) INTO n
    FROM (SELECT ExtensionID, DepartmentID, DepartmentName FROM Extensions
          UNION ALL
          SELECT PinNumberID, DepartmentID, DepartmentName FROM PinNumbers) r
    LEFT JOIN Departments d ON d.DepartmentID = r.DepartmentID
    WHERE d.DepartmentID IS NULL OR r.DepartmentName IS DISTINCT FROM d.Department_Name;
    IF n <> 0 THEN
        RAISE EXCEPTION '% extensions or PINs whose department copy differs from Departments', n;
    END IF;

    SELECT count(*) INTO n FROM PinNumbers WHERE DummyNumber IS DISTINCT FROM '*****';
    IF n <> 0 THEN
        RAISE EXCEPTION '% PINs without the masked number "*****"', n;
    END IF;

    SELECT count(*) INTO n
    FROM Destinations d
    LEFT JOIN GeneralLists g ON g.ListID = 1 AND g.ListItemBcc = d.CategoryID
    WHERE g.GeneralListsID IS NULL OR d.CategoryDesc IS DISTINCT FROM g.ListItemDesc
       OR d.Show_PhoneNumber IS DISTINCT FROM
          CASE WHEN d.PrivateNumber
               THEN left(d.PhoneNumber, greatest(length(d.PhoneNumber) - d.PrivateDigits, 0))
                    || repeat('x', d.PrivateDigits)
               ELSE d.PhoneNumber END;
    IF n <> 0 THEN
        RAISE EXCEPTION '% directory entries whose category or shown number is wrong', n;
    END IF;

    SELECT count(*) INTO n
    FROM Budgets b
    LEFT JOIN Extensions x ON b.Budget_ID = 0 AND x.ExtensionID = b.BudgetID AND x.Ext_Budgets
    LEFT JOIN PinNumbers p ON b.Budget_ID = 1 AND p.PinNumberID = b.BudgetID AND p.Acc_Budgets
    WHERE coalesce(x.Number, p.Number) IS DISTINCT FROM b.Number
       OR b.Balance <> b.Budget - b.Used;
    IF n <> 0 THEN
        RAISE EXCEPTION '% budget rows without their budgeted extension or PIN, or with Balance <> Budget - Used', n;
    END IF;
    SELECT count(*) INTO n
    FROM (SELECT ExtensionID AS id FROM Extensions WHERE Ext_Budgets
          UNION ALL
          SELECT PinNumberID FROM PinNumbers WHERE Acc_Budgets) r
    WHERE NOT EXISTS (SELECT 1 FROM Budgets b WHERE b.BudgetID = r.id);
    IF n <> 0 OR NOT EXISTS (SELECT 1 FROM Budgets WHERE Budget_ID = 0)
       OR NOT EXISTS (SELECT 1 FROM Budgets WHERE Budget_ID = 1) THEN
        RAISE EXCEPTION 'budgeted extensions or PINs without a budget row';
    END IF;

    -- settings rows ----------------------------------------------------------
    IF (SELECT count(*) FROM HelpInfo WHERE Display_SupportName AND SupportName <> '') <> 1
       OR (SELECT count(*) FROM SystemDetails WHERE CompanyName <> '') <> 1
       OR (SELECT count(*) FROM LiveDisplaySettings
           WHERE Highlight_CostColor ~ '^cl' AND Highlight_DurationColor ~ '^cl'
             AND Highlight_RingColor ~ '^cl') <> 1 THEN
        RAISE EXCEPTION 'HelpInfo, SystemDetails or LiveDisplaySettings is not one filled row';
    END IF;

    -- password levels --------------------------------------------------------
    IF (SELECT array_agg(DISTINCT SecurityRoleID ORDER BY SecurityRoleID) FROM SecurityRole)
       IS DISTINCT FROM ARRAY[1, 5, 9] THEN
        RAISE EXCEPTION 'SecurityRole levels are not exactly 1, 5 and 9';
    END IF;

    SELECT count(*) INTO n FROM SecurityRole
    WHERE Password IN ('level1', 'level5', 'level9')
       OR Password !~ '^\$2[abxy]\$[0-9]{2}\$[./A-Za-z0-9]{53}$';
    IF n <> 0 THEN
        RAISE EXCEPTION '% SecurityRole rows keep a password that is not a Blowfish hash', n;
    END IF;

    SELECT count(*) INTO n FROM SecurityRole
    WHERE substr(Password, 5, 2)::integer < 10;
    IF n <> 0 THEN
        RAISE EXCEPTION '% SecurityRole hashes cost less than 10', n;
    END IF;

    SELECT count(*) INTO n FROM SecurityRole
    WHERE Password IS DISTINCT FROM crypt('level' || SecurityRoleID, Password);
    IF n <> 0 THEN
        RAISE EXCEPTION '% SecurityRole rows do not verify with their demo password', n;
    END IF;

    IF EXISTS (SELECT 1 FROM SecurityRole WHERE Password = crypt('level2', Password))
       OR EXISTS (SELECT 1 FROM SecurityRole WHERE Password = crypt('LEVEL9', Password)) THEN
        RAISE EXCEPTION 'a wrong password verifies';
    END IF;
END
$$;

\echo 'demo data checks passed'
