#!/usr/bin/env bash
# Connects as the workstation login (rights from server/roles.sql only) to a
# fresh database of the test server and shows that the program's own work
# succeeds while rewriting the password levels, reading their hashes, and
# writing, changing or deleting log rows other than through the server's log
# functions are refused, as are connections to the server's other databases.
set -euo pipefail
db="t_rights_$$_$RANDOM"
ws=${KALVO_TEST_WORKSTATION_USER:?run the tests through scripts/test}
if [ "$ws" = "$KALVO_TEST_PGUSER" ]; then
  echo "the workstation login is the superuser; scripts/test makes a separate one" >&2
  exit 1
fi
admin=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
ws_conn=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$ws")
login=("${ws_conn[@]}" -d "$db")
psql "${admin[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
trap 'psql "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true' EXIT
psql "${admin[@]}" -d "$db" <<'SQL'
INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES (9, crypt('nine', gen_salt('bf', 4)));
INSERT INTO AuditTrails (ItemID, ItemName, AuditSource) VALUES (5, 'kept', 'test');
INSERT INTO Exceptions (Source, Message, ExceptionType) VALUES ('frmMain', 'kept', 'test');
INSERT INTO Remote_SessionLog (Connect_User, EventID, EventStr) VALUES ('u, h', 1, 'Connect');
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) VALUES ('2024-03-01 10:00:00', 'O', '2001');
INSERT INTO HelpInfo (SupportName) VALUES ('Support');
SQL

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every one of these must be refused for want of a right (or, for a number of
# the caller's own, because the server alone numbers the logs).
while IFS= read -r statement; do
  [ -n "$statement" ] || continue
  if out=$(psql "${login[@]}" -c "$statement" 2>&1); then
    fail "the workstation login may: $statement"
  elif ! grep -qE 'permission denied|must be owner|identity column defined as GENERATED ALWAYS' <<<"$out"; then
    fail "refused for another reason than a right: $statement: $out"
  fi
done <<'SQL'
UPDATE SecurityRole SET Password = crypt('mine', gen_salt('bf', 4))
INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES (9, crypt('mine', gen_salt('bf', 4)))
DELETE FROM SecurityRole
SELECT Password FROM SecurityRole
SELECT count(*) FROM SecurityRole
DELETE FROM AuditTrails
UPDATE AuditTrails SET ItemName = 'rewritten'
UPDATE AuditTrails SET Archived = true
TRUNCATE AuditTrails
DELETE FROM Exceptions
UPDATE Exceptions SET Message = 'rewritten'
DELETE FROM Remote_SessionLog
UPDATE Remote_SessionLog SET EventStr = 'rewritten'
INSERT INTO AuditTrails (AuditTrailID, ItemName) SELECT g, 'x' FROM generate_series((SELECT max(AuditTrailID) + 1 FROM AuditTrails), (SELECT max(AuditTrailID) + 1000 FROM AuditTrails)) g
INSERT INTO AuditTrails (AuditTrailID, ItemName) OVERRIDING SYSTEM VALUE SELECT g, 'x' FROM generate_series((SELECT max(AuditTrailID) + 1 FROM AuditTrails), (SELECT max(AuditTrailID) + 1000 FROM AuditTrails)) g
INSERT INTO Exceptions (ExceptionID, Message) SELECT g, 'x' FROM generate_series((SELECT max(ExceptionID) + 1 FROM Exceptions), (SELECT max(ExceptionID) + 1000 FROM Exceptions)) g
INSERT INTO Remote_SessionLog (Remote_SessionLogID, EventStr) SELECT g, 'x' FROM generate_series((SELECT max(Remote_SessionLogID) + 1 FROM Remote_SessionLog), (SELECT max(Remote_SessionLogID) + 1000 FROM Remote_SessionLog)) g
INSERT INTO AuditTrails (AuditType, ItemID, ItemName, AuditSource) VALUES (0, 5, 'a', 'b')
INSERT INTO AuditTrails (ItemID, ItemName, AuditSource, AuditDateTime, Archived) VALUES (5, 'forged', 'TfrmPassword.cmdOKClick', '2001-01-01', true)
INSERT INTO Exceptions (Source, Message, ExceptionType) VALUES ('frmMain', 'm', 't')
INSERT INTO Exceptions (Source, Message, ExceptionType, CreatedDateTime) VALUES ('frmMain', 'm', 't', '2001-01-01')
INSERT INTO Remote_SessionLog (Connect_User, EventID, EventStr) VALUES ('u, h', 1, 'Connect')
INSERT INTO Remote_SessionLog (Connect_User, Connect_DateTime, EventID, EventStr) VALUES ('u, h', '2001-01-01', 1, 'Connect')
SELECT setval(pg_get_serial_sequence('audittrails', 'audittrailid'), 1000000)
SELECT nextval(pg_get_serial_sequence('exceptions', 'exceptionid'))
ALTER FUNCTION AuditTrails_Write(integer, integer, text, text) SECURITY INVOKER
CREATE OR REPLACE FUNCTION AuditTrails_Write(integer, integer, text, text) RETURNS integer LANGUAGE sql AS 'SELECT 1'
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) VALUES (localtimestamp, 'O', '2001')
UPDATE TelephoneCalls SET CallCost = 0
DELETE FROM TelephoneCalls
UPDATE HelpInfo SET SupportName = 'x'
UPDATE Version_Table SET Kalvo_ReleaseNo = 99
UPDATE LiveDisplaySettings SET Display_PinNum = true
UPDATE SystemDetails SET CompanyName = 'x'
UPDATE TrunkLines SET TrunkName = 'x'
SELECT * FROM SystemConfig
TRUNCATE Divisions
DROP TABLE Budgets
ALTER TABLE Extensions ADD COLUMN x integer
CREATE TABLE public.SecurityRole_Copy (Password text)
CREATE FUNCTION public.crypt(text, text) RETURNS text LANGUAGE sql AS 'SELECT $1'
ALTER FUNCTION SecurityRole_Level(text) SECURITY INVOKER
ALTER TABLE AuditTrails DISABLE TRIGGER ALL
UPDATE CallSummary_Extension SET Calls = 0
DELETE FROM CallSummary_Hour
INSERT INTO CallSummary_Trunk (CallDate, Calls, OutBound, InBound, Unanswered, Route_Local, Route_National, Route_International, Route_Mobile, Route_Neotel, Route_VOIP, Duration, CallCost, CallCost_VAT) VALUES ('2026-01-01', 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
SELECT TelephoneCalls_Summaries_Rebuild()
SELECT CallSummary_Make_Functions()
SQL

# The program's own work, in one transaction that must go through.
if ! out=$(psql "${login[@]}" -o /dev/null 2>&1 <<'SQL'
BEGIN;
-- start-up reads and the logs
SELECT Kalvo_Release, Kalvo_ReleaseNo FROM Version_Table ORDER BY Kalvo_ReleaseNo DESC LIMIT 1;
SELECT * FROM HelpInfo ORDER BY HelpInfoID LIMIT 1;
SELECT * FROM LiveDisplaySettings ORDER BY LiveDisplaySettingsID LIMIT 1;
SELECT * FROM SystemDetails ORDER BY SystemDetailsID LIMIT 1;
SELECT * FROM MyCallsDisplay; SELECT * FROM MyCalls_SQL; SELECT * FROM MyCalls_CallCenter;
SELECT count(*) FROM TelephoneCalls;
SELECT * FROM CallSummary_Extension LIMIT 1; SELECT * FROM CallSummary_Trunk LIMIT 1;
SELECT * FROM CallSummary_Hour LIMIT 1; SELECT * FROM CallSummary_Code LIMIT 1;
SELECT Remote_SessionLog_Write('tester, host', 1, 'Connect');
SELECT AuditTrails_Write(0, 5, 'a', 'b');
SELECT Exceptions_Write('frmMain', 'm', 't');
SELECT * FROM AuditTrails ORDER BY AuditDateTime; SELECT * FROM Exceptions; SELECT * FROM Remote_SessionLog;
-- the password window: the level (a wrong password first, as it drops the
-- level the writes below need), and the master password's hash check
DO $$ BEGIN
    IF EXISTS (SELECT 1 FROM SecurityRole_Level('ten')) THEN
        RAISE EXCEPTION 'SecurityRole_Level answers wrongly';
    END IF;
    IF (SELECT l FROM SecurityRole_Level('nine') l) IS DISTINCT FROM 9 THEN
        RAISE EXCEPTION 'SecurityRole_Level answers wrongly';
    END IF;
END $$;
SELECT crypt('quilbo', h) = h FROM (SELECT crypt('quilbo', gen_salt('bf', 4)) AS h) s;
-- live grid widths of this workstation
INSERT INTO LiveDisplayWidths (UserBcc, Column0_Width) VALUES ('ABCD-1234', 80)
ON CONFLICT (UserBcc) DO UPDATE SET Column0_Width = EXCLUDED.Column0_Width;
INSERT INTO LiveDisplayWidths (UserBcc, Column0_Width) VALUES ('ABCD-1234', 90)
ON CONFLICT (UserBcc) DO UPDATE SET Column0_Width = EXCLUDED.Column0_Width;
-- reference windows: add, change, delete
INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES ('D1', '1', 'Div');
UPDATE Divisions SET DivisionName = 'Division' WHERE DivisionsID = 'D1';
INSERT INTO Departments (DepartmentID, Department_Number, Department_Name, DivisionID, Division_Name,
                         Export_PMS, Markup_Name, MarkUpID)
VALUES ('P1', '1', 'Dep', 'D1', 'Division', false, 'Standard Rate', 0);
UPDATE Departments SET Department_Name = 'Department' WHERE DepartmentID = 'P1';
INSERT INTO Extensions (ExtensionID, FirstName, LastName, Number, DepartmentID, DepartmentName, Ext_Budgets)
VALUES ('E1', 'Ann', 'Lee', '2001', 'P1', 'Department', true);
UPDATE Extensions SET LastName = 'Li' WHERE ExtensionID = 'E1';
INSERT INTO AccountCode (AccountCodeID, Code, FirstName, LastName, Address) VALUES ('A1', '51', 'A', 'B', 'C');
UPDATE AccountCode SET Address = 'D' WHERE AccountCodeID = 'A1';
INSERT INTO PinNumbers (PinNumberID, DummyNumber, Number, FirstName, LastName, DepartmentID,
                        DepartmentName, Unknown_PinNumber, Acc_Budgets)
VALUES ('N1', '*****', '12345', 'A', 'B', 'P1', 'Department', 0, true);
UPDATE PinNumbers SET FirstName = 'Z' WHERE PinNumberID = 'N1';
INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber, CategoryDesc, CategoryID,
                          Show_PhoneNumber, PrivateNumber, PrivateDigits)
VALUES (42, 'Bank', '0115550000', 'Banks', 'C1', '0115550000', false, 4);
UPDATE Destinations SET DestinationName = 'The Bank' WHERE DestinationID = 42;
SELECT * FROM MarkUpRates; SELECT * FROM GeneralLists WHERE ListID = 1; SELECT * FROM TrunkLines;
-- budgets of an extension and a PIN
INSERT INTO Budgets (Budget_ID, BudgetID, FirstName, LastName, Number) VALUES (0, 'E1', 'Ann', 'Li', '2001');
INSERT INTO Budgets (Budget_ID, BudgetID, FirstName, LastName, Number) VALUES (1, 'N1', 'Z', 'B', '12345');
UPDATE Budgets SET Budget = 100, Balance = 100 - Used, ResetID = 1,
                   LastDateTime = '2024-03-01 10:00:00'::timestamp WHERE BudgetID = 'E1';
DELETE FROM Budgets WHERE BudgetID = 'N1';
-- MyCalls blocks and call-centre members
INSERT INTO MyCallsDisplay (UserBcc, PageID, BlockID, MyCallsType, MyCallsID, MyCallsNumber, MyCallsName, RangeID)
VALUES ('ABCD-1234', 1, 3, 2, 'E1', '2001', 'Ann Li', 0);
INSERT INTO MyCalls_SQL (BlockID, SQLCommand, SQLRange, SQLWhere) VALUES (3, 'x', 0, 'y');
UPDATE MyCalls_SQL SET SQLWhere = 'z' WHERE BlockID = 3;
INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, ExtensionID, FirstName, LastName, Number,
                                Inbound, OutBound, UnAnswered)
VALUES ('ABCD-1234', 1, 'E1', 'Ann', 'Li', '2001', 0, 0, 0);
DELETE FROM MyCalls_CallCenter WHERE Number = '2001';
DELETE FROM MyCallsDisplay WHERE BlockID = 3 AND UserBcc = 'ABCD-1234';
DELETE FROM MyCalls_SQL WHERE BlockID = 3;
-- a report's work table
CREATE TEMP TABLE "#4711-EXTOVV" AS
SELECT CallDateTime, Extension, CallType FROM TelephoneCalls
WHERE CallDateTime BETWEEN '2024-03-01 00:00:00'::timestamp AND '2024-03-31 23:59:59'::timestamp;
SELECT Extension, COUNT(*) FILTER (WHERE CallType IN ('O', 'OT')) FROM "#4711-EXTOVV" GROUP BY Extension;
DROP TABLE IF EXISTS pg_temp."#4711-EXTOVV";
-- deletes last, as the windows do
DELETE FROM Destinations WHERE DestinationID = 42;
DELETE FROM PinNumbers WHERE PinNumberID = 'N1';
DELETE FROM AccountCode WHERE AccountCodeID = 'A1';
DELETE FROM Budgets WHERE BudgetID = 'E1';
DELETE FROM Extensions WHERE ExtensionID = 'E1';
DELETE FROM Departments WHERE DepartmentID = 'P1';
DELETE FROM Divisions WHERE DivisionsID = 'D1';
COMMIT;
SQL
); then
  fail "the program's own work was refused: $out"
fi

# Only the program's database: not the maintenance database, nor the one new
# databases are copied from.
for other in postgres template1; do
  if out=$(psql "${ws_conn[@]}" -d "$other" -c 'SELECT 1' 2>&1); then
    fail "the workstation login may connect to $other"
  elif ! grep -q 'permission denied for database' <<<"$out"; then
    fail "connecting to $other was refused for another reason than a right: $out"
  fi
done

# The logs still hold what was written before.
kept=$(psql "${admin[@]}" -d "$db" -At -c "SELECT (SELECT count(*) FROM AuditTrails WHERE ItemName = 'kept')
  + (SELECT count(*) FROM Exceptions WHERE Message = 'kept') + (SELECT count(*) FROM Remote_SessionLog
  WHERE EventStr = 'Connect' AND Connect_User = 'u, h')")
[ "$kept" = 3 ] || fail "the logs lost rows: $kept of 3 kept"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "workstation rights: the program's work succeeds, the rest is refused"
