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
    UNIQUE (Bill_ID, TelephoneCallID, CallDateTime),
    FOREIGN KEY (Bill_ID, Line_Number) REFERENCES Bill_Lines ON DELETE CASCADE
);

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
