-- The demo's carriers and last month's bill of one trunk, loaded by
-- demo_data.sql where the database has the bill tables (server/bills.sql),
-- after the calls. Two example formats, and one bill in the first of them
-- written straight into Bills and Bill_Lines as an import stores it, then
-- matched. The bill is for the trunk with the most outbound calls last
-- month; the carrier bills each answered outbound call of it at our cost,
-- in its own time zone and in the international form of the number, with
-- these differences planted:
--   * the calls to the least common route among them billed at a new rate,
--     10 % dearer (rounded to the cent);
--   * every 7th call billed 3 seconds late and a second longer (within the
--     tolerances of 5 and 2 seconds: still matched);
--   * the first call billed 6 seconds late (just past the tolerance: a line
--     with no call, and the call one with no line);
--   * the second call billed twice (the second line a duplicate);
--   * a call never made (a number nobody dialled);
--   * the call half-way through the month's left off the bill (a call with no
--     line).

BEGIN;

TRUNCATE Bill_Matches, Bill_Lines, Bills, Bill_Formats RESTART IDENTITY CASCADE;

INSERT INTO Bill_Formats (Format_Name, Delimiter, Time_Column, Date_Column, Number_Column,
                          Duration_Column, Amount_Column, Trunk_Column, Rate_Column, Date_Style,
                          Duration_Style, Decimal_Mark, Time_Zone, Time_Tolerance,
                          Duration_Tolerance, Country_Code, Amount_Includes_VAT)
VALUES ('Telkom CDR', ',', 'Start', NULL, 'Dialled', 'Seconds', 'Charge', NULL, 'Rate', 'YMD',
        'seconds', '.', 'Africa/Johannesburg', 5, 2, '27', false),
       ('EuroTel Einzelverbindungen', ';', 'Uhrzeit', 'Datum', 'Rufnummer', 'Dauer', 'Betrag',
        'Anschluss', 'Tarif', 'DMY', 'hms', ',', 'Europe/Berlin', 10, 3, '27', false);

CREATE TEMP TABLE demo_bill_calls ON COMMIT DROP AS
WITH month AS (
    SELECT date_trunc('month', localtimestamp) - interval '1 month' AS first,
           date_trunc('month', localtimestamp) AS next
), trunk AS (
    SELECT c.TrunkNumber
    FROM TelephoneCalls c, month
    WHERE c.CallDateTime >= month.first AND c.CallDateTime < month.next
      AND c.CallType IN ('O', 'OT') AND c.Duration > 0 AND c.TrunkNumber <> ''
    GROUP BY c.TrunkNumber ORDER BY count(*) DESC, c.TrunkNumber LIMIT 1
)
SELECT row_number() OVER (ORDER BY c.CallDateTime, c.TelephoneCallID)::integer AS n,
       count(*) OVER () AS calls,
       c.TelephoneCallID, c.CallDateTime, c.NumberOut, c.Duration, c.CallCost, c.TrunkNumber,
       coalesce(nullif(c.Carrier_Route, ''), 'Other') AS route
FROM TelephoneCalls c, month, trunk
WHERE c.CallDateTime >= month.first AND c.CallDateTime < month.next
  AND c.TrunkNumber = trunk.TrunkNumber AND c.CallType IN ('O', 'OT') AND c.Duration > 0;

-- The route billed at the new rate.
CREATE TEMP TABLE demo_bill_rate ON COMMIT DROP AS
SELECT route FROM demo_bill_calls GROUP BY route ORDER BY count(*), route LIMIT 1;

INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, File_Hash, Line_Count, Total_Amount)
SELECT 'Telkom CDR', min(TrunkNumber),
       'telkom_' || to_char(date_trunc('month', localtimestamp) - interval '1 month', 'YYYY_MM')
           || '.csv',
       encode(sha256(convert_to('demo bill ' || localtimestamp::text, 'UTF8')), 'hex'), 0, 0
FROM demo_bill_calls
HAVING count(*) > 0;

-- The lines as the carrier writes them, before the line numbers.
CREATE TEMP TABLE demo_bill_line ON COMMIT DROP AS
SELECT c.CallDateTime + CASE WHEN c.n = 1 THEN interval '6 seconds'
                             WHEN c.n % 7 = 0 THEN interval '3 seconds'
                             ELSE interval '0' END AS call_time,
       CASE WHEN c.NumberOut LIKE '00%' THEN '+' || substr(c.NumberOut, 3)
            WHEN c.NumberOut LIKE '0%' THEN '+27' || substr(c.NumberOut, 2)
            ELSE c.NumberOut END AS number,
       c.Duration + CASE WHEN c.n % 7 = 0 THEN 1 ELSE 0 END AS duration,
       CASE WHEN c.route = r.route THEN round(c.CallCost * 1.10, 2) ELSE c.CallCost END AS amount,
       c.route AS rate, c.TrunkNumber, c.n
FROM demo_bill_calls c CROSS JOIN demo_bill_rate r
WHERE c.n <> c.calls / 2 OR c.calls < 6;

-- The duplicate of the second call, a second later.
INSERT INTO demo_bill_line
SELECT call_time + interval '1 second', number, duration, amount, rate, TrunkNumber, n
FROM demo_bill_line WHERE n = 2;
-- The call never made: in the middle of the month, to a number nobody dials.
INSERT INTO demo_bill_line
SELECT date_trunc('month', localtimestamp) - interval '16 days' + interval '10 hours 17 minutes',
       '+27 99 000 0111', 125, 4.75, 'National', min(TrunkNumber), 0
FROM demo_bill_calls HAVING count(*) > 0;

INSERT INTO Bill_Lines (Bill_ID, Line_Number, Carrier_Time, Call_Time, NumberOut, Duration,
                        Amount, TrunkNumber, Rate_Name)
SELECT b.Bill_ID, 1 + row_number() OVER (ORDER BY l.call_time, l.n),
       (l.call_time AT TIME ZONE current_setting('TimeZone')) AT TIME ZONE 'Africa/Johannesburg',
       l.call_time, l.number, l.duration, l.amount, l.TrunkNumber, l.rate
FROM demo_bill_line l CROSS JOIN Bills b;

UPDATE Bills b SET Line_Count = s.lines, Total_Amount = s.total
FROM (SELECT count(*) AS lines, coalesce(sum(Amount), 0) AS total FROM Bill_Lines) s;

SELECT Bill_Match(Bill_ID) FROM Bills;

COMMIT;
