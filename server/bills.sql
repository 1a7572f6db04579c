-- Carriers' bills, held against the costed calls.
--
-- Load after schema.sql, as the schema's owner (it may be loaded again over
-- an older copy):
--   psql -v ON_ERROR_STOP=1 -d Kalvo -f server/bills.sql
-- and then server/roles.sql for each login (it grants what is below).
--
-- A carrier's call detail file is read by the workstation in a format kept
-- here by name (Bill_Formats), so a site describes each carrier once. A bill
-- is one row of Bills and its lines are rows of Bill_Lines; they never mix
-- with TelephoneCalls. The same file (by the SHA-256 of its bytes) is stored
-- once. Bill_Matches pairs a bill's lines with the calls they bill: one call
-- at most one line, one line at most one call.
--
-- Times. A carrier writes its times in the zone of its format (Time_Zone,
-- an IANA name). Bill_Lines keeps the time as the carrier wrote it
-- (Carrier_Time) and the same moment on the server's clock (Call_Time), the
-- clock CallDateTime is written in, so lines and calls compare directly.
--
-- The workstation keeps formats and bills at password level 9 only, through
-- the same guard and table of least levels as the reference tables.

CREATE TABLE IF NOT EXISTS Bill_Formats (
    Format_Name        text PRIMARY KEY
                       CHECK (Format_Name <> '' AND length(Format_Name) <= 50),
    -- The field separator of the file.
    Delimiter          text NOT NULL DEFAULT ','
                       CHECK (Delimiter IN (',', ';', E'\t', '|')),
    -- Header names of the columns. Time_Column holds the date and time
    -- together, unless Date_Column names a column with the date alone.
    Time_Column        text NOT NULL CHECK (Time_Column <> ''),
    Date_Column        text CHECK (Date_Column <> ''),
    Number_Column      text NOT NULL CHECK (Number_Column <> ''),
    Duration_Column    text NOT NULL CHECK (Duration_Column <> ''),
    Amount_Column      text NOT NULL CHECK (Amount_Column <> ''),
    -- Where present: the trunk (or originating number) and the rate
    -- (destination or route) the carrier billed the line at.
    Trunk_Column       text CHECK (Trunk_Column <> ''),
    Rate_Column        text CHECK (Rate_Column <> ''),
    -- Order of day, month and year in dates.
    Date_Style         text NOT NULL DEFAULT 'YMD' CHECK (Date_Style IN ('YMD', 'DMY', 'MDY')),
    -- Durations in whole seconds, or as [h:]mm:ss.
    Duration_Style     text NOT NULL DEFAULT 'seconds'
                       CHECK (Duration_Style IN ('seconds', 'hms')),
    -- The decimal mark of amounts (the other mark, if any, groups thousands).
    Decimal_Mark       text NOT NULL DEFAULT '.' CHECK (Decimal_Mark IN ('.', ',')),
    Time_Zone          text NOT NULL DEFAULT 'UTC' CHECK (Time_Zone <> ''),
    -- Matching tolerances in seconds: a line matches a call on the same
    -- trunk and number whose start is at most Time_Tolerance away and whose
    -- duration differs by at most Duration_Tolerance.
    Time_Tolerance     integer NOT NULL DEFAULT 5 CHECK (Time_Tolerance BETWEEN 0 AND 3600),
    Duration_Tolerance integer NOT NULL DEFAULT 2 CHECK (Duration_Tolerance BETWEEN 0 AND 3600)
);

CREATE TABLE IF NOT EXISTS Bills (
    Bill_ID        bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    Format_Name    text NOT NULL REFERENCES Bill_Formats ON UPDATE CASCADE,
    -- The trunk the bill is for, as TelephoneCalls.TrunkNumber holds it.
    TrunkNumber    text NOT NULL,
    File_Name      text NOT NULL,
    -- SHA-256 of the file's bytes, lower-case hex: a file is stored once.
    File_Hash      text NOT NULL UNIQUE CHECK (File_Hash ~ '^[0-9a-f]{64}$'),
    Imported_At    timestamp NOT NULL DEFAULT localtimestamp(0),
    Imported_By    text NOT NULL DEFAULT session_user,
    -- Lines stored and lines of the file left out as malformed.
    Line_Count     integer NOT NULL DEFAULT 0 CHECK (Line_Count >= 0),
    Skipped_Lines  integer NOT NULL DEFAULT 0 CHECK (Skipped_Lines >= 0),
    Total_Amount   numeric(14,4) NOT NULL DEFAULT 0,
    -- When the lines were last matched to the calls (NULL: not yet).
    Matched_At     timestamp
);

CREATE TABLE IF NOT EXISTS Bill_Lines (
    Bill_ID       bigint NOT NULL REFERENCES Bills ON DELETE CASCADE,
    -- The line's number in the file, the header being line 1.
    Line_Number   integer NOT NULL CHECK (Line_Number > 1),
    Carrier_Time  timestamp NOT NULL,
    Call_Time     timestamp NOT NULL,
    NumberOut     text NOT NULL,
    Duration      integer NOT NULL CHECK (Duration >= 0),
    Amount        numeric(14,4) NOT NULL,
    -- From the file where the format has the column, else the bill's trunk.
    TrunkNumber   text NOT NULL,
    Rate_Name     text NOT NULL DEFAULT '',
    PRIMARY KEY (Bill_ID, Line_Number)
);

CREATE TABLE IF NOT EXISTS Bill_Matches (
    Bill_ID          bigint NOT NULL,
    Line_Number      integer NOT NULL,
    -- The call, by its key in the partitioned call table.
    TelephoneCallID  bigint NOT NULL,
    CallDateTime     timestamp NOT NULL,
    PRIMARY KEY (Bill_ID, Line_Number),
    UNIQUE (Bill_ID, TelephoneCallID, CallDateTime)
);

-- A match names a line of its bill. Kept by statement triggers rather than a
-- foreign key: a bill of a million lines is matched in one INSERT, which a
-- foreign key would check, locking each line, row by row (most of the
-- matching's time). Matches are written by Bill_Match alone, which holds the
-- bill's row while it works; deleting lines takes that row too, so the two
-- never cross, and the lines' matches leave with them.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'bill_matches_bill_id_line_number_fkey'
               AND conrelid = 'bill_matches'::regclass) THEN
        ALTER TABLE Bill_Matches DROP CONSTRAINT bill_matches_bill_id_line_number_fkey;
    END IF;
END
$$;

-- Bill by bill, so each reads its own bill's lines only.
CREATE OR REPLACE FUNCTION Bill_Matches_Check() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    bill bigint;
BEGIN
    FOR bill IN SELECT DISTINCT n.Bill_ID FROM bill_matches_new n LOOP
        IF EXISTS (SELECT 1 FROM bill_matches_new n
                   WHERE n.Bill_ID = bill
                     AND NOT EXISTS (SELECT 1 FROM Bill_Lines l
                                     WHERE l.Bill_ID = bill AND l.Line_Number = n.Line_Number))
        THEN
            RAISE EXCEPTION 'a match names a line bill % does not have', bill
                USING ERRCODE = 'foreign_key_violation';
        END IF;
    END LOOP;
    RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER bill_matches_insert_check AFTER INSERT ON Bill_Matches
    REFERENCING NEW TABLE AS bill_matches_new
    FOR EACH STATEMENT EXECUTE FUNCTION Bill_Matches_Check();
CREATE OR REPLACE TRIGGER bill_matches_update_check AFTER UPDATE ON Bill_Matches
    REFERENCING NEW TABLE AS bill_matches_new
    FOR EACH STATEMENT EXECUTE FUNCTION Bill_Matches_Check();

CREATE OR REPLACE FUNCTION Bill_Lines_Gone() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    bill bigint;
BEGIN
    FOR bill IN SELECT DISTINCT o.Bill_ID FROM bill_lines_old o LOOP
        PERFORM 1 FROM Bills b WHERE b.Bill_ID = bill FOR UPDATE;
        DELETE FROM Bill_Matches m USING bill_lines_old o
        WHERE m.Bill_ID = bill AND o.Bill_ID = bill AND m.Line_Number = o.Line_Number;
    END LOOP;
    RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER bill_lines_matches_gone AFTER DELETE ON Bill_Lines
    REFERENCING OLD TABLE AS bill_lines_old
    FOR EACH STATEMENT EXECUTE FUNCTION Bill_Lines_Gone();
REVOKE ALL ON FUNCTION Bill_Matches_Check(), Bill_Lines_Gone() FROM PUBLIC;

REVOKE ALL ON Bill_Formats, Bills, Bill_Lines, Bill_Matches FROM PUBLIC;

INSERT INTO Level_Rules (Table_Name, Row_Kind, Operation, Least_Level) VALUES
    ('Bill_Formats', NULL, 'INSERT', 9), ('Bill_Formats', NULL, 'UPDATE', 9),
    ('Bill_Formats', NULL, 'DELETE', 9),
    ('Bills', NULL, 'INSERT', 9), ('Bills', NULL, 'UPDATE', 9), ('Bills', NULL, 'DELETE', 9),
    ('Bill_Lines', NULL, 'INSERT', 9), ('Bill_Lines', NULL, 'DELETE', 9),
    ('Bill_Matches', NULL, 'INSERT', 9), ('Bill_Matches', NULL, 'DELETE', 9)
    ON CONFLICT ON CONSTRAINT Level_Rules_One DO NOTHING;
CREATE OR REPLACE TRIGGER bill_formats_level_guard BEFORE INSERT OR UPDATE OR DELETE ON Bill_Formats
    FOR EACH STATEMENT EXECUTE FUNCTION Level_Guard();
CREATE OR REPLACE TRIGGER bills_level_guard BEFORE INSERT OR UPDATE OR DELETE ON Bills
    FOR EACH STATEMENT EXECUTE FUNCTION Level_Guard();
CREATE OR REPLACE TRIGGER bill_lines_level_guard BEFORE INSERT OR UPDATE OR DELETE ON Bill_Lines
    FOR EACH STATEMENT EXECUTE FUNCTION Level_Guard();
CREATE OR REPLACE TRIGGER bill_matches_level_guard BEFORE INSERT OR UPDATE OR DELETE ON Bill_Matches
    FOR EACH STATEMENT EXECUTE FUNCTION Level_Guard();

------------------------------------------------------------------------------
-- Matching a bill's lines to the calls
--
-- Numbers. A carrier may write the dialled number in its international form
-- ("+27 11 555 0100", "0027115550100") where our calls hold it as it was
-- dialled ("0115550100": digits, a national number with its leading 0, an
-- international one after 00). A line's number is brought into that form
-- (Bill_Dialled_Number) and compared with NumberOut as it stands: the marks
-- it is written with (blanks, "+", "-", "(", ")", ".", "/") are dropped; where
-- the format names its country's calling code (Country_Code, e.g. '27'), a
-- number in international form (after "+" or "00", or digits without a
-- leading 0) that starts with that code becomes the national number with a
-- leading 0 and any other gets "00" before it, so the three forms above are
-- the same number. Without a country code the digits are compared as they
-- stand.
--
-- Amounts. A carrier's amounts are taken to be without VAT, against our
-- CallCost, unless the format says they include it (Amount_Includes_VAT),
-- when they are held against CallCost_VAT.
------------------------------------------------------------------------------

ALTER TABLE Bill_Formats ADD COLUMN IF NOT EXISTS
    Country_Code text NOT NULL DEFAULT '' CHECK (Country_Code ~ '^[0-9]{0,4}$');
ALTER TABLE Bill_Formats ADD COLUMN IF NOT EXISTS
    Amount_Includes_VAT boolean NOT NULL DEFAULT false;

-- The days the bill covers on the server's clock, from the day of its first
-- line 00:00:00 to the day of its last line 23:59:59; set by Bill_Match. The
-- calls of the bill's trunk in these days that no line bills are the bill's
-- calls with no line.
ALTER TABLE Bills ADD COLUMN IF NOT EXISTS Period_From timestamp;
ALTER TABLE Bills ADD COLUMN IF NOT EXISTS Period_To timestamp;


-- A line's number as our calls hold it (above). Only the lines' numbers are
-- converted: the calls' are compared as they are, so the join is on plain
-- columns of the call table.
CREATE OR REPLACE FUNCTION Bill_Dialled_Number(number text, country text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    -- One expression, so that the planner inlines it: the digits d, then i,
    -- the number in international form without its "00".
    SELECT CASE
        WHEN country = '' THEN translate(number, ' +-()./', '')
        WHEN left(CASE WHEN left(number, 1) = '+' THEN translate(number, ' +-()./', '')
                   WHEN left(translate(number, ' +-()./', ''), 2) = '00' THEN substr(translate(number, ' +-()./', ''), 3)
                   WHEN left(translate(number, ' +-()./', ''), 1) = '0' THEN country || substr(translate(number, ' +-()./', ''), 2)
                   ELSE translate(number, ' +-()./', '') END, length(country)) = country
            THEN '0' || substr(CASE WHEN left(number, 1) = '+' THEN translate(number, ' +-()./', '')
                   WHEN left(translate(number, ' +-()./', ''), 2) = '00' THEN substr(translate(number, ' +-()./', ''), 3)
                   WHEN left(translate(number, ' +-()./', ''), 1) = '0' THEN country || substr(translate(number, ' +-()./', ''), 2)
                   ELSE translate(number, ' +-()./', '') END, length(country) + 1)
        ELSE '00' || CASE WHEN left(number, 1) = '+' THEN translate(number, ' +-()./', '')
                   WHEN left(translate(number, ' +-()./', ''), 2) = '00' THEN substr(translate(number, ' +-()./', ''), 3)
                   WHEN left(translate(number, ' +-()./', ''), 1) = '0' THEN country || substr(translate(number, ' +-()./', ''), 2)
                   ELSE translate(number, ' +-()./', '') END
    END
$$;

-- Matches the bill's lines to the calls, replacing its earlier matches, and
-- returns how many it made. A line may bill an outbound call (CallType "O"
-- or "OT": carriers bill the calls made, not those received) on the line's
-- trunk whose number has the line's key, whose start is at most the format's
-- Time_Tolerance seconds from the line's and whose duration differs by at
-- most Duration_Tolerance seconds. Of the pairs that fit, each line gets at
-- most one call and each call at most one line: the pairs are taken in the
-- order nearest in time, then nearest in duration, then the lower line
-- number, then the lower call id, each pair whose line and call are both
-- still free (the greedy pairing in that order, which is deterministic).
-- It is computed in rounds of set-based statements: in each round every
-- pair that is the best of both its line and its call is taken, and the
-- pairs of what was taken leave; the best pair left is always such a pair,
-- so the rounds end, most bills after one or two.
--
-- Runs in the caller's rights: the level guards of Bills and Bill_Matches
-- hold (level 9). The calls are read in the bill's time range only, so only
-- its months' tables are scanned.
CREATE OR REPLACE FUNCTION Bill_Match(bill_id bigint) RETURNS integer
-- Its statements are a few large set operations, which compiling costs more
-- than it saves.
LANGUAGE plpgsql SET jit = off AS $match$
DECLARE
    f record;
    lo timestamp;
    hi timestamp;
    tol interval;
    made integer := 0;
    n integer;
BEGIN
    SELECT fm.Time_Tolerance, fm.Duration_Tolerance, fm.Country_Code INTO f
    FROM Bills b JOIN Bill_Formats fm ON fm.Format_Name = b.Format_Name
    WHERE b.Bill_ID = Bill_Match.bill_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'there is no bill %', bill_id USING ERRCODE = 'no_data_found';
    END IF;
    tol := make_interval(secs => f.Time_Tolerance);

    -- The bill's row first: it holds off a second match of the same bill
    -- (and the bill's deletion) until this one commits, and its guard
    -- refuses a caller below level 9 before any work.
    SELECT min(l.Call_Time), max(l.Call_Time) INTO lo, hi
    FROM Bill_Lines l WHERE l.Bill_ID = Bill_Match.bill_id;
    UPDATE Bills SET Matched_At = localtimestamp(0), Period_From = date_trunc('day', lo),
                     Period_To = date_trunc('day', hi) + interval '1 day' - interval '1 second'
    WHERE Bills.Bill_ID = Bill_Match.bill_id;
    DELETE FROM Bill_Matches m WHERE m.Bill_ID = Bill_Match.bill_id;
    IF lo IS NULL THEN
        RETURN 0;
    END IF;

    -- Left by an earlier match in this transaction.
    IF to_regclass('pg_temp.bill_match_pair') IS NOT NULL THEN
        DROP TABLE pg_temp.bill_match_pair;
    END IF;
    IF to_regclass('pg_temp.bill_match_round') IS NOT NULL THEN
        DROP TABLE pg_temp.bill_match_round;
    END IF;

    -- Every pair that fits. The range is a constant of this statement, so
    -- the planner leaves out the months outside it. A number called often
    -- has many calls a month, so the lines and calls are paired by the hour
    -- too: a line stands once for each hour its window touches (at most
    -- three, the tolerance being at most an hour), each call in its own
    -- hour, so a pair is found once and only the calls of those hours are
    -- compared by time.
    EXECUTE $q$
        CREATE TEMP TABLE bill_match_pair ON COMMIT DROP AS
        SELECT l.Line_Number AS line, c.TelephoneCallID AS call_id, c.CallDateTime AS call_time,
               greatest(c.CallDateTime - l.Call_Time, l.Call_Time - c.CallDateTime) AS dt,
               abs(c.Duration - l.Duration) AS dd
        FROM (SELECT l.Line_Number, l.TrunkNumber, l.NumberOut, l.Call_Time, l.Duration,
                     date_trunc('hour', l.Call_Time) AS hour
              FROM Bill_Lines l WHERE l.Bill_ID = $1
              UNION ALL
              SELECT l.Line_Number, l.TrunkNumber, l.NumberOut, l.Call_Time, l.Duration,
                     date_trunc('hour', l.Call_Time - $5)
              FROM Bill_Lines l WHERE l.Bill_ID = $1
                AND date_trunc('hour', l.Call_Time - $5) <> date_trunc('hour', l.Call_Time)
              UNION ALL
              SELECT l.Line_Number, l.TrunkNumber, l.NumberOut, l.Call_Time, l.Duration,
                     date_trunc('hour', l.Call_Time + $5)
              FROM Bill_Lines l WHERE l.Bill_ID = $1
                AND date_trunc('hour', l.Call_Time + $5) <> date_trunc('hour', l.Call_Time)) l
        JOIN TelephoneCalls c
          ON c.TrunkNumber = l.TrunkNumber
         AND c.NumberOut = Bill_Dialled_Number(l.NumberOut, $4)
         AND date_trunc('hour', c.CallDateTime) = l.hour
         AND c.CallDateTime BETWEEN l.Call_Time - $5 AND l.Call_Time + $5
         AND c.Duration BETWEEN l.Duration - $6 AND l.Duration + $6
        WHERE c.CallDateTime BETWEEN $2 AND $3 AND c.CallType IN ('O', 'OT')
    $q$ USING bill_id, lo - tol, hi + tol, f.Country_Code, tol, f.Duration_Tolerance;
    CREATE TEMP TABLE bill_match_round (line integer, call_id bigint, call_time timestamp)
        ON COMMIT DROP;

    LOOP
        INSERT INTO bill_match_round
        SELECT bl.line, bl.call_id, bl.call_time
        FROM (SELECT DISTINCT ON (p.line) p.line, p.call_id, p.call_time
              FROM bill_match_pair p ORDER BY p.line, p.dt, p.dd, p.call_id, p.call_time) bl
        JOIN (SELECT DISTINCT ON (p.call_id, p.call_time) p.line, p.call_id, p.call_time
              FROM bill_match_pair p ORDER BY p.call_id, p.call_time, p.dt, p.dd, p.line) bc
          ON bc.line = bl.line AND bc.call_id = bl.call_id AND bc.call_time = bl.call_time;
        GET DIAGNOSTICS n = ROW_COUNT;
        EXIT WHEN n = 0;
        made := made + n;
        INSERT INTO Bill_Matches (Bill_ID, Line_Number, TelephoneCallID, CallDateTime)
        SELECT Bill_Match.bill_id, r.line, r.call_id, r.call_time FROM bill_match_round r;
        -- The pairs left whose line and call are both free; most are not,
        -- so they are copied rather than the rest deleted.
        CREATE TEMP TABLE bill_match_left ON COMMIT DROP AS
        SELECT p.* FROM bill_match_pair p
        WHERE NOT EXISTS (SELECT 1 FROM bill_match_round r WHERE r.line = p.line)
          AND NOT EXISTS (SELECT 1 FROM bill_match_round r
                          WHERE r.call_id = p.call_id AND r.call_time = p.call_time);
        DROP TABLE bill_match_pair;
        ALTER TABLE bill_match_left RENAME TO bill_match_pair;
        TRUNCATE bill_match_round;
    END LOOP;

    DROP TABLE bill_match_pair, bill_match_round;
    RETURN made;
END
$match$;

------------------------------------------------------------------------------
-- What the reconciliation reads. Amounts are exact (numeric, as stored);
-- the report rounds to the cent where it prints. "Our cost" is CallCost, or
-- CallCost_VAT where the format's amounts include VAT. A difference is the
-- billed amount less our cost.
------------------------------------------------------------------------------

-- Every line of the bill with the call it was matched to (the call's
-- columns NULL for a line with no call). Time_Skew is the line's time less
-- the call's, in seconds; Rate is what the totals per rate group by: the
-- carrier's rate name, else our destination name, else our route.
CREATE OR REPLACE FUNCTION Bill_Line_Calls(bill_id bigint)
RETURNS TABLE (Line_Number integer, Carrier_Time timestamp, Call_Time timestamp,
               NumberOut text, Duration integer, Amount numeric, Rate_Name text,
               TrunkNumber text, TelephoneCallID bigint, CallDateTime timestamp,
               Call_NumberOut text, Call_Duration integer, Our_Cost numeric,
               DestinationName text, Extension text, Time_Skew integer, Cost_Difference numeric,
               Rate text)
LANGUAGE sql STABLE AS $$
    SELECT l.Line_Number, l.Carrier_Time, l.Call_Time, l.NumberOut, l.Duration, l.Amount,
           l.Rate_Name, l.TrunkNumber, c.TelephoneCallID, c.CallDateTime, c.NumberOut,
           c.Duration, c.our_cost, c.DestinationName, c.Extension,
           extract(epoch FROM l.Call_Time - c.CallDateTime)::integer,
           l.Amount - c.our_cost,
           coalesce(nullif(l.Rate_Name, ''), nullif(c.DestinationName, ''),
                    nullif(c.Carrier_Route, ''), '')
    FROM Bills b
    JOIN Bill_Formats f ON f.Format_Name = b.Format_Name
    JOIN Bill_Lines l ON l.Bill_ID = b.Bill_ID
    LEFT JOIN Bill_Matches m ON m.Bill_ID = l.Bill_ID AND m.Line_Number = l.Line_Number
    LEFT JOIN LATERAL (
        SELECT t.TelephoneCallID, t.CallDateTime, t.NumberOut, t.Duration,
               CASE WHEN f.Amount_Includes_VAT THEN t.CallCost_VAT ELSE t.CallCost END AS our_cost,
               t.DestinationName, t.Carrier_Route, t.Extension
        FROM TelephoneCalls t
        WHERE t.CallDateTime = m.CallDateTime AND t.TelephoneCallID = m.TelephoneCallID
        LIMIT 1) c ON true
    WHERE b.Bill_ID = Bill_Line_Calls.bill_id
$$;

-- The lines with a call, with the cost difference of each.
CREATE OR REPLACE FUNCTION Bill_Matched_Lines(bill_id bigint)
RETURNS TABLE (Line_Number integer, Carrier_Time timestamp, Call_Time timestamp,
               NumberOut text, Duration integer, Amount numeric, Rate_Name text,
               TrunkNumber text, TelephoneCallID bigint, CallDateTime timestamp,
               Call_NumberOut text, Call_Duration integer, Our_Cost numeric,
               DestinationName text, Extension text, Time_Skew integer, Cost_Difference numeric)
LANGUAGE sql STABLE AS $$
    SELECT Line_Number, Carrier_Time, Call_Time, NumberOut, Duration, Amount, Rate_Name,
           TrunkNumber, TelephoneCallID, CallDateTime, Call_NumberOut, Call_Duration, Our_Cost,
           DestinationName, Extension, Time_Skew, Cost_Difference
    FROM Bill_Line_Calls(bill_id) WHERE TelephoneCallID IS NOT NULL
$$;

-- The lines with no call. Reason "duplicate": a call that fits the line is
-- billed by another line of the bill (Billed_By, the nearest such); "no
-- call": no call fits it at all.
CREATE OR REPLACE FUNCTION Bill_Unmatched_Lines(bill_id bigint)
RETURNS TABLE (Line_Number integer, Carrier_Time timestamp, Call_Time timestamp,
               NumberOut text, Duration integer, Amount numeric, Rate_Name text,
               TrunkNumber text, Reason text, Billed_By integer)
LANGUAGE sql STABLE AS $$
    SELECT l.Line_Number, l.Carrier_Time, l.Call_Time, l.NumberOut, l.Duration, l.Amount,
           l.Rate_Name, l.TrunkNumber,
           CASE WHEN d.Line_Number IS NULL THEN 'no call' ELSE 'duplicate' END, d.Line_Number
    FROM Bills b
    JOIN Bill_Formats f ON f.Format_Name = b.Format_Name
    JOIN Bill_Lines l ON l.Bill_ID = b.Bill_ID
    LEFT JOIN LATERAL (
        SELECT m.Line_Number
        FROM TelephoneCalls c
        JOIN Bill_Matches m ON m.Bill_ID = b.Bill_ID AND m.TelephoneCallID = c.TelephoneCallID
                           AND m.CallDateTime = c.CallDateTime
        WHERE c.TrunkNumber = l.TrunkNumber
          AND c.CallDateTime BETWEEN l.Call_Time - make_interval(secs => f.Time_Tolerance)
                                 AND l.Call_Time + make_interval(secs => f.Time_Tolerance)
          AND c.Duration BETWEEN l.Duration - f.Duration_Tolerance
                             AND l.Duration + f.Duration_Tolerance
          AND c.CallType IN ('O', 'OT')
          AND c.NumberOut = Bill_Dialled_Number(l.NumberOut, f.Country_Code)
        ORDER BY abs(extract(epoch FROM c.CallDateTime - l.Call_Time)),
                 abs(c.Duration - l.Duration), m.Line_Number
        LIMIT 1) d ON true
    WHERE b.Bill_ID = Bill_Unmatched_Lines.bill_id
      AND NOT EXISTS (SELECT 1 FROM Bill_Matches x
                      WHERE x.Bill_ID = l.Bill_ID AND x.Line_Number = l.Line_Number)
$$;

-- The calls no line bills: outbound calls that lasted (a call of no
-- duration is not billed) on the bill's trunk (and the trunks its lines
-- name), in the bill's days (Period_From to Period_To, set by Bill_Match;
-- none before the bill is matched).
CREATE OR REPLACE FUNCTION Bill_Unbilled_Calls(bill_id bigint)
RETURNS TABLE (TelephoneCallID bigint, CallDateTime timestamp, NumberOut text,
               Duration integer, Our_Cost numeric, DestinationName text, Extension text,
               TrunkNumber text)
LANGUAGE sql STABLE AS $$
    SELECT c.TelephoneCallID, c.CallDateTime, c.NumberOut, c.Duration,
           CASE WHEN f.Amount_Includes_VAT THEN c.CallCost_VAT ELSE c.CallCost END,
           c.DestinationName, c.Extension, c.TrunkNumber
    FROM Bills b
    JOIN Bill_Formats f ON f.Format_Name = b.Format_Name
    JOIN TelephoneCalls c
      ON c.TrunkNumber = b.TrunkNumber
      OR c.TrunkNumber IN (SELECT DISTINCT l.TrunkNumber FROM Bill_Lines l
                           WHERE l.Bill_ID = b.Bill_ID)
    WHERE b.Bill_ID = Bill_Unbilled_Calls.bill_id
      -- The days as values of their own, so that only their months are read.
      AND c.CallDateTime BETWEEN (SELECT p.Period_From FROM Bills p
                                  WHERE p.Bill_ID = Bill_Unbilled_Calls.bill_id)
                             AND (SELECT p.Period_To FROM Bills p
                                  WHERE p.Bill_ID = Bill_Unbilled_Calls.bill_id)
      AND c.CallType IN ('O', 'OT') AND c.Duration > 0
      AND NOT EXISTS (SELECT 1 FROM Bill_Matches m
                      WHERE m.Bill_ID = b.Bill_ID AND m.TelephoneCallID = c.TelephoneCallID
                        AND m.CallDateTime = c.CallDateTime)
$$;

-- Totals of the bill (Group_Kind 'bill', one row), per trunk ('trunk') and
-- per rate ('rate', see Bill_Line_Calls). Billed is every line of the
-- group, Our_Cost the calls its lines were matched to; Difference is Billed
-- less Our_Cost (so a line with no call adds its whole amount), and
-- Difference_Percent that as a percentage of Our_Cost, to two decimals
-- (NULL where Our_Cost is 0).
CREATE OR REPLACE FUNCTION Bill_Totals(bill_id bigint)
RETURNS TABLE (Group_Kind text, Group_Name text, Lines bigint, Matched bigint,
               Billed numeric, Matched_Billed numeric, Our_Cost numeric, Difference numeric,
               Difference_Percent numeric)
LANGUAGE sql STABLE AS $$
    WITH lc AS (SELECT * FROM Bill_Line_Calls(bill_id)),
    g AS (
        SELECT CASE WHEN GROUPING(lc.TrunkNumber) = 0 THEN 'trunk'
                    WHEN GROUPING(lc.Rate) = 0 THEN 'rate' ELSE 'bill' END AS kind,
               coalesce(CASE WHEN GROUPING(lc.TrunkNumber) = 0 THEN lc.TrunkNumber
                             WHEN GROUPING(lc.Rate) = 0 THEN lc.Rate END, '') AS name,
               count(*) AS lines, count(lc.TelephoneCallID) AS matched,
               coalesce(sum(lc.Amount), 0) AS billed,
               coalesce(sum(lc.Amount) FILTER (WHERE lc.TelephoneCallID IS NOT NULL), 0)
                   AS matched_billed,
               coalesce(sum(lc.Our_Cost), 0) AS our_cost
        FROM lc GROUP BY GROUPING SETS ((), (lc.TrunkNumber), (lc.Rate)))
    SELECT kind, name, lines, matched, billed, matched_billed, our_cost, billed - our_cost,
           CASE WHEN our_cost <> 0 THEN round((billed - our_cost) * 100 / our_cost, 2) END
    FROM g
    ORDER BY CASE kind WHEN 'bill' THEN 0 WHEN 'trunk' THEN 1 ELSE 2 END, name
$$;

REVOKE ALL ON FUNCTION Bill_Dialled_Number(text, text), Bill_Match(bigint), Bill_Line_Calls(bigint),
    Bill_Matched_Lines(bigint), Bill_Unmatched_Lines(bigint), Bill_Unbilled_Calls(bigint),
    Bill_Totals(bigint) FROM PUBLIC;
