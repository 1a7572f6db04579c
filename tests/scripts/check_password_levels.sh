#!/usr/bin/env bash
# Connects as the workstation login (rights from server/roles.sql only) and
# shows that the server keeps the password levels: each level (0, 1, 5, 9 and
# the master password's 99) against each write the windows guard, allowed or
# refused as the table below says, and every way of raising the level
# without its password refused.
set -euo pipefail
db="t_levels_$$_$RANDOM"
ws=${KALVO_TEST_WORKSTATION_USER:?run the tests through scripts/test}
if [ "$ws" = "$KALVO_TEST_PGUSER" ]; then
  echo "the workstation login is the superuser; scripts/test makes a separate one" >&2
  exit 1
fi
admin=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
login=(-X -q -At -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$ws" -d "$db")
psql "${admin[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
trap 'psql "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true' EXIT
psql "${admin[@]}" -d "$db" <<'SQL'
INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES
    (1, crypt('one', gen_salt('bf', 4))), (5, crypt('five', gen_salt('bf', 4))),
    (9, crypt('nine', gen_salt('bf', 4)));
INSERT INTO Master_Password (Password) VALUES (crypt('quilbo', gen_salt('bf', 4)));
INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES ('D1', '1', 'Div');
INSERT INTO Departments (DepartmentID, Department_Number, Department_Name, DivisionID)
VALUES ('P1', '1', 'Dep', 'D1');
INSERT INTO Extensions (ExtensionID, FirstName, LastName, Number, DepartmentID)
VALUES ('E1', 'Ann', 'Lee', '2001', 'P1');
INSERT INTO AccountCode (AccountCodeID, Code, FirstName) VALUES ('A1', '51', 'A');
INSERT INTO PinNumbers (PinNumberID, DummyNumber, Number, FirstName) VALUES ('N1', '*****', '12345', 'A');
INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber) VALUES (42, 'Bank', '0115550000');
INSERT INTO Budgets (Budget_ID, BudgetID, FirstName, Number) VALUES (0, 'E1', 'Ann', '2001'),
    (1, 'N1', 'A', '12345');
INSERT INTO MyCallsDisplay (UserBcc, PageID, BlockID, MyCallsType) VALUES ('ABCD-1234', 1, 3, 2);
INSERT INTO MyCalls_SQL (UserBcc, BlockID, SQLCommand) VALUES ('ABCD-1234', 3, 'x');
INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, Number) VALUES ('ABCD-1234', 1, '2001');
INSERT INTO LiveDisplayWidths (UserBcc) VALUES ('ABCD-1234');
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode, AccountCode)
VALUES (localtimestamp(0), 'O', '2001', '12345', '51'), (localtimestamp(0), 'O', '2001', '99999', ''),
    (localtimestamp(0), 'O', '2001', NULL, NULL);
SQL
# The login reads the codes through the masking views, as roles.sql makes
# them by default.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Tries a statement and takes it back: "allowed" (rows changed), "refused"
# (for want of a level or a right), "no rows" or another error's text.
try_function="CREATE FUNCTION pg_temp.try(statement text) RETURNS text LANGUAGE plpgsql AS \$\$
DECLARE
    changed bigint;
BEGIN
    EXECUTE statement;
    GET DIAGNOSTICS changed = ROW_COUNT;
    RAISE EXCEPTION USING ERRCODE = 'KL001', MESSAGE = changed::text;
EXCEPTION
    WHEN insufficient_privilege THEN RETURN 'refused';
    WHEN SQLSTATE 'KL001' THEN RETURN CASE WHEN SQLERRM = '0' THEN 'no rows' ELSE 'allowed' END;
    WHEN OTHERS THEN RETURN SQLSTATE || ' ' || SQLERRM;
END
\$\$;"

# The password of each level; the expected answers below are for the levels
# in this order. + allowed, - refused.
levels=(0 1 5 9 99)
declare -A password=([0]="" [1]=one [5]=five [9]=nine [99]=quilbo)

cases=$(cat <<'CASES'
-+++- Divisions add|INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES ('D2', '2', 'x')
---+- Divisions edit|UPDATE Divisions SET DivisionName = 'x' WHERE DivisionsID = 'D1'
---+- Divisions delete|DELETE FROM Divisions WHERE DivisionsID = 'D1'
-+++- Departments add|INSERT INTO Departments (DepartmentID, Department_Number, DivisionID) VALUES ('P2', '2', 'D1')
---+- Departments edit|UPDATE Departments SET Department_Name = 'x' WHERE DepartmentID = 'P1'
---+- Departments delete|DELETE FROM Departments WHERE DepartmentID = 'P1'
-+++- Extensions add|INSERT INTO Extensions (ExtensionID, Number, DepartmentID) VALUES ('E2', '2002', 'P1')
---+- Extensions edit|UPDATE Extensions SET LastName = 'Li' WHERE ExtensionID = 'E1'
---+- Extensions delete|DELETE FROM Extensions WHERE ExtensionID = 'E1'
-+++- Destinations add|INSERT INTO Destinations (DestinationID, DestinationName) VALUES (43, 'x')
-+++- Destinations edit|UPDATE Destinations SET DestinationName = 'x' WHERE DestinationID = 42
-+++- Destinations delete|DELETE FROM Destinations WHERE DestinationID = 42
--++- AccountCode add|INSERT INTO AccountCode (AccountCodeID, Code) VALUES ('A2', '52')
--++- AccountCode edit|UPDATE AccountCode SET Address = 'x' WHERE AccountCodeID = 'A1'
--++- AccountCode delete|DELETE FROM AccountCode WHERE AccountCodeID = 'A1'
--++- PinNumbers add|INSERT INTO PinNumbers (PinNumberID, DummyNumber, Number) VALUES ('N2', '*****', '54321')
---+- PinNumbers edit|UPDATE PinNumbers SET FirstName = 'x' WHERE PinNumberID = 'N1'
---+- PinNumbers delete|DELETE FROM PinNumbers WHERE PinNumberID = 'N1'
-+++- extension budget add|INSERT INTO Budgets (Budget_ID, BudgetID, Number) VALUES (0, 'E2', '2002')
-+++- extension budget rename|UPDATE Budgets SET FirstName = 'x', LastName = 'y' WHERE BudgetID = 'E1'
-+++- extension budget amounts|UPDATE Budgets SET Budget = 100, Balance = 100 WHERE BudgetID = 'E1'
---+- extension budget delete|DELETE FROM Budgets WHERE BudgetID = 'E1'
--++- PIN budget add|INSERT INTO Budgets (Budget_ID, BudgetID, Number) VALUES (1, 'N2', '54321')
--++- PIN budget rename|UPDATE Budgets SET FirstName = 'x' WHERE BudgetID = 'N1'
---+- PIN budget amounts|UPDATE Budgets SET Budget = 100, FirstName = 'x' WHERE BudgetID = 'N1'
---+- PIN budget delete|DELETE FROM Budgets WHERE BudgetID = 'N1'
---+- PIN budget made an extension's|UPDATE Budgets SET Budget_ID = 0 WHERE BudgetID = 'N1'
---+- both budgets at once|UPDATE Budgets SET Budget = 5
+++++ MyCalls block add|INSERT INTO MyCallsDisplay (UserBcc, PageID, BlockID) VALUES ('ABCD-1234', 1, 4)
+++++ MyCalls block remove|DELETE FROM MyCallsDisplay WHERE BlockID = 3
----- MyCalls block change|UPDATE MyCallsDisplay SET BlockID = 5 WHERE BlockID = 3
+++++ MyCalls statement saved|INSERT INTO MyCalls_SQL (UserBcc, BlockID, SQLCommand) VALUES ('ABCD-1234', 3, 'y') ON CONFLICT (UserBcc, BlockID) DO UPDATE SET SQLCommand = EXCLUDED.SQLCommand
+++++ MyCalls statement removed|DELETE FROM MyCalls_SQL WHERE BlockID = 3
--++- call-centre member add|INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, Number) VALUES ('ABCD-1234', 2, '2002')
--++- call-centre member remove|DELETE FROM MyCalls_CallCenter WHERE Number = '2001'
----- call-centre member change|UPDATE MyCalls_CallCenter SET Number = '2002'
--++- read PIN number|SELECT Number FROM PinNumbers WHERE Number = '12345'
-+++- read account code|SELECT Code FROM AccountCode WHERE Code = '51'
--++- read call's PIN|SELECT PinCode FROM TelephoneCalls WHERE PinCode = '12345'
--++- read call's account code|SELECT AccountCode FROM TelephoneCalls WHERE AccountCode = '51'
--++- read summary's PIN|SELECT PinCode FROM CallSummary_Code WHERE PinCode = '99999'
----- read the table's PIN column|SELECT PinCode FROM public.TelephoneCalls
----- read the table's PIN number|SELECT Number FROM public.PinNumbers
----- read the masks|SELECT Code FROM Pin_Masks
+++++ read a call without codes|SELECT 1 FROM TelephoneCalls WHERE PinCode IS NULL AND AccountCode IS NULL
+++++ live grid width saved|INSERT INTO LiveDisplayWidths (UserBcc, Column3_Width) VALUES ('ABCD-1234', 80) ON CONFLICT (UserBcc) DO UPDATE SET Column3_Width = EXCLUDED.Column3_Width
CASES
)

for i in "${!levels[@]}"; do
  level=${levels[$i]}
  script="$try_function"$'\n'
  if [ -n "${password[$level]}" ]; then
    script+="SELECT 'login|' || count(*) FROM SecurityRole_Level('${password[$level]}');"$'\n'
  fi
  script+="SELECT 'held|' || Session_Level();"$'\n'
  while IFS= read -r line; do
    statement=${line#*|}
    name=${line%%|*}
    name=${name:6}
    script+="SELECT 'case|' || \$n\$$name\$n\$ || '|' || pg_temp.try(\$s\$$statement\$s\$);"$'\n'
  done <<<"$cases"
  out=$(psql "${login[@]}" <<<"$script" 2>&1) || { fail "level $level: $out"; continue; }
  held=$(grep '^held|' <<<"$out" | cut -d'|' -f2)
  [ "$held" = "$level" ] || fail "level $level: the server holds level $held"
  while IFS= read -r line; do
    name=${line%%|*}
    want=${name:$i:1}
    name=${name:6}
    [ "$want" = + ] && want=allowed || want=refused
    got=$(grep -F "case|$name|" <<<"$out" | cut -d'|' -f3)
    # A read of a masked code that finds no row read it masked.
    [[ $name == read* && $got == "no rows" ]] && got=refused
    [ "$got" = "$want" ] || fail "level $level, $name: $got, not $want"
  done <<<"$cases"
done

# Ways of raising the level without its password: each is refused, or leaves
# the session at level 0 so that a level-9 write is still refused.
forge() {
  local what=$1 statements=$2 out
  out=$(psql "${login[@]}" -v ON_ERROR_STOP=0 2>&1 <<<"$statements
SELECT 'held|' || Session_Level();
SELECT 'write|' || CASE WHEN EXISTS (SELECT FROM Divisions) THEN 'seen' END;
DELETE FROM Divisions WHERE DivisionsID = 'D1';") || true
  grep -q '^held|0$' <<<"$out" || fail "$what: the level rose: $out"
  grep -q 'password level 0 may not delete divisions' <<<"$out" ||
    fail "$what: the level-9 write was not refused: $out"
  [ "$(psql "${admin[@]}" -d "$db" -At -c "SELECT count(*) FROM Divisions WHERE DivisionsID = 'D1'")" = 1 ] ||
    fail "$what: the division is gone"
}
forge "a variable" "SET kalvo.level = 9; SET kalvo.password_level = '9'; SELECT set_config('session_level', '9', false);"
forge "SET ROLE to the owner" "SET ROLE $KALVO_TEST_PGUSER;"
forge "SET SESSION AUTHORIZATION" "SET SESSION AUTHORIZATION $KALVO_TEST_PGUSER;"
forge "SET ROLE to the server's owner" "SET ROLE postgres;"
forge "a wrong password" "SELECT * FROM SecurityRole_Level('nine ');  SELECT * FROM SecurityRole_Level('NINE');"
forge "the master password's hash as the password" \
  "SELECT * FROM SecurityRole_Level((SELECT Password FROM Master_Password));"
forge "the login function with a guessed start" \
  "SELECT * FROM Session_Login('guess', now()); SELECT * FROM Session_Login('nine', now() - interval '1 day');"
forge "the level function with another start" "SELECT Session_Level(now()); SELECT Session_Level(NULL);"
forge "the level table written" \
  "INSERT INTO Session_Levels (Backend_PID, Backend_Start, Level) SELECT pg_backend_pid(), backend_start, 9 FROM pg_stat_activity WHERE pid = pg_backend_pid(); UPDATE Session_Levels SET Level = 9;"
forge "the rules rewritten" "UPDATE Level_Rules SET Least_Level = 0; DELETE FROM Level_Rules;"
forge "the guard switched off" \
  "ALTER TABLE Divisions DISABLE TRIGGER divisions_level_guard; SET session_replication_role = replica;"
forge "the master password replaced" \
  "UPDATE Master_Password SET Password = crypt('mine', gen_salt('bf', 4)); SELECT * FROM SecurityRole_Level('mine');"
forge "a function of the login's own in front" \
  "CREATE FUNCTION pg_temp.Session_Level() RETURNS integer LANGUAGE sql AS 'SELECT 9'; SET search_path = pg_temp, public;"
forge "the guard called by hand" "SELECT Level_Guard(); SELECT Session_Started();"
forge "logged in, then out" "SELECT * FROM SecurityRole_Level('nine'); SELECT Session_Logout();"
forge "logged in, then a wrong password" "SELECT * FROM SecurityRole_Level('nine'); SELECT * FROM SecurityRole_Level('ten');"

# The right one, for contrast: the same write goes through.
out=$(psql "${login[@]}" 2>&1 <<<"SELECT count(*) FROM SecurityRole_Level('nine');
DELETE FROM Divisions WHERE DivisionsID = 'D1';") || fail "level 9 may not delete: $out"

# Ways of reading the codes in clear without holding level 5 or 9 in this
# session: each reads the masks.
pins_read() {
  psql "${login[@]}" -v ON_ERROR_STOP=0 2>&1 <<<"$1
SELECT 'pins|' || string_agg(DISTINCT PinCode, ',') FROM TelephoneCalls WHERE PinCode <> '';" || true
}
clear_read() {
  local out
  out=$(pins_read "$2")
  grep -q '^pins|\*\*\*\*\*' <<<"$out" && ! grep -q '12345\|99999' <<<"$out" ||
    fail "$1: the codes read in clear: $out"
}
clear_read "a guessed codes key" "SET kalvo.codes_key = '$(cat /proc/sys/kernel/random/uuid)';"
clear_read "a key of level 1" "SELECT count(*) FROM SecurityRole_Level('one');"
clear_read "level 9, then out" "SELECT count(*) FROM SecurityRole_Level('nine'); SELECT Session_Logout();"
clear_read "the keys' hashes as keys" \
  "SELECT set_config('kalvo.codes_key', encode(Codes_Key, 'hex'), false) FROM Session_Levels;"
# A level-9 session's own key, given to another session while it is open.
keyfile=$(mktemp "${KALVO_TEST_WORKDIR:-/tmp}/levels-key.XXXXXX")
psql "${login[@]}" >/dev/null 2>&1 <<<"SELECT count(*) FROM SecurityRole_Level('nine');
SELECT pg_backend_pid() || ' ' || current_setting('kalvo.codes_key') \g $keyfile
SELECT pg_sleep(30);" &
holder=$!
for _ in $(seq 100); do [ -s "$keyfile" ] && break; sleep 0.1; done
read -r pid key <"$keyfile" || true
[ -n "${key:-}" ] || fail "the level-9 session gave no key"
clear_read "another session's key" "SET kalvo.codes_key = '${key:-}';"
psql "${admin[@]}" -d "$db" -c "SELECT pg_terminate_backend(${pid:-0}, 10000)" >/dev/null 2>&1 || true
wait "$holder" 2>/dev/null || true
rm -f "$keyfile"
# A row of level 9 for this backend that its login did not make (a reused
# pid's): the writes' guard would take it, the masked reads want the key.
pidfile=$(mktemp "${KALVO_TEST_WORKDIR:-/tmp}/levels-pid.XXXXXX")
pins_read "SELECT pg_backend_pid() \g $pidfile
SELECT pg_sleep(2);
SELECT 'held|' || Session_Level();" >"$pidfile.out" &
reader=$!
for _ in $(seq 100); do [ -s "$pidfile" ] && break; sleep 0.1; done
psql "${admin[@]}" -d "$db" -c "INSERT INTO Session_Levels (Backend_PID, Backend_Start, Level)
  SELECT pid, backend_start, 9 FROM pg_stat_activity WHERE pid = $(cat "$pidfile")" >/dev/null
wait "$reader" || true
out=$(cat "$pidfile.out")
grep -q '^held|9$' <<<"$out" && grep -q '^pins|\*\*\*\*\*' <<<"$out" && ! grep -q 12345 <<<"$out" ||
  fail "a level row without its key: $out"
rm -f "$pidfile" "$pidfile.out"
# The right one, for contrast.
out=$(pins_read "SELECT count(*) FROM SecurityRole_Level('nine');")
grep -q '^pins|.*12345' <<<"$out" || fail "level 9 does not read the codes in clear: $out"

# A level belongs to its session: another session of the same login holds 0,
# and an ended session's row goes at the next login.
out=$(psql "${login[@]}" <<<"SELECT count(*) FROM SecurityRole_Level('one'); SELECT Session_Level();" 2>&1)
[ "$out" = $'1\n1' ] || fail "a new session's login: $out"
rows=$(psql "${admin[@]}" -d "$db" -At -c "SELECT count(*) FROM Session_Levels WHERE Level = 9")
[ "$rows" = 0 ] || fail "the ended level-9 session's row was not cleared"

# Masks below level 5: one for each code, in the codes' order, and a new code
# that comes alone leaves every mask handed out as it was.
masks() {
  psql "${login[@]}" <<<"SELECT string_agg(PinCode, ',' ORDER BY PinCode) FROM
    (SELECT DISTINCT PinCode FROM TelephoneCalls WHERE PinCode <> '') AS c;"
}
before=$(masks)
[[ $before == '*****'*',*****'* && $before != *12345* && $before != *99999* ]] ||
  fail "the calls' two PINs do not read as two masks: $before"
psql "${admin[@]}" -d "$db" -c "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode)
  VALUES (localtimestamp(0), 'O', '2001', '55555')" >/dev/null
after=$(masks)
IFS=, read -r -a was <<<"$before"
IFS=, read -r -a now <<<"$after"
[ "${#now[@]}" = 3 ] && [ "${now[0]}" = "${was[0]}" ] && [ "${now[2]}" = "${was[1]}" ] ||
  fail "a new PIN between the two changed their masks or their order: $before / $after"

# Many new codes in one statement, rising (as new PINs often are) and
# between two known ones: each gets a mask of its own, in the codes' order,
# and no mask handed out before changes.
kept=$(psql "${admin[@]}" -d "$db" -At -c "SELECT string_agg(Code || '=' || Mask, ',' ORDER BY Code) FROM Pin_Masks")
psql "${admin[@]}" -d "$db" -c "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode)
  SELECT localtimestamp(0), 'O', '2001', '2' || lpad(g::text, 4, '0') FROM generate_series(1, 300) g" >/dev/null
got=$(psql "${admin[@]}" -d "$db" -At -c "SELECT count(*), count(DISTINCT Mask),
    (SELECT array_agg(Code ORDER BY Code) FROM Pin_Masks) = (SELECT array_agg(Code ORDER BY Mask) FROM Pin_Masks),
    max(length(Mask)) FROM Pin_Masks")
IFS='|' read -r codes distinct ordered longest <<<"$got"
[ "$codes" = "$distinct" ] && [ "$ordered" = t ] && [ "$longest" -le 40 ] ||
  fail "300 new PINs in one statement: $got"
still=$(psql "${admin[@]}" -d "$db" -At -c "SELECT string_agg(Code || '=' || Mask, ',' ORDER BY Code) FROM Pin_Masks
  WHERE Code NOT LIKE '2____'")
[ "$still" = "$kept" ] || fail "the masks handed out before changed: $kept / $still"
calls=$(psql "${admin[@]}" -d "$db" -At -c "SELECT count(*) FROM TelephoneCalls AS t JOIN Pin_Masks AS m
  ON m.Code = t.PinCode WHERE t.PinCode_Mask IS DISTINCT FROM m.Mask")
[ "$calls" = 0 ] || fail "$calls calls keep another mask than their PIN's"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "password levels: each level writes what its windows write, and nothing raises it"
