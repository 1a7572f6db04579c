#!/usr/bin/env bash
# The calls' alert function written from the rules survives pg_dump and a
# restore as it was last written, and loading server/alerts.sql again writes
# it anew from the rules: also over an earlier release's function and on a
# server without the compiled rules' table.
set -euo pipefail
source_dir=$1
conn=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
db="t_alertdump_$$_$RANDOM"
copy="${db}_copy"
psql "${conn[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
trap 'for d in $db $copy; do psql "${conn[@]}" -d postgres -c "DROP DATABASE IF EXISTS $d WITH (FORCE)" >/dev/null 2>&1 || true; done' EXIT
q() { psql "${conn[@]}" -At -d "$1" -c "$2"; }
fail() { echo "check_alert_rules_dump: $*" >&2; exit 1; }

q "$db" "INSERT INTO AlertRules (RuleName, RuleKind, Prefixes) VALUES ('it''s \$\$ odd', 'Number', ARRAY['09''0', '0\\9'])" >/dev/null
q "$db" "INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('dear', 'Cost', 50.00)" >/dev/null
# calls DB NUMBER COST: the alerts one call raises.
calls() {
  local number=${2//\'/\'\'}
  q "$1" "BEGIN; INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, NumberOut, CallCost)
          VALUES ('2027-01-04 10:00:00', 'O', '7001', '$number', $3);
          SELECT count(*) FROM Alerts WHERE TelephoneCallID = currval(pg_get_serial_sequence('telephonecalls', 'telephonecallid'));
          ROLLBACK;" | grep -E '^[0-9]+$'
}
source_of() { q "$1" "SELECT md5(prosrc) FROM pg_proc WHERE oid = 'alerts_check_calls()'::regprocedure"; }
[ "$(calls "$db" "09'0123" 60)" = 2 ] || fail "the rules do not fire before the dump"

psql "${conn[@]}" -d postgres -c "CREATE DATABASE $copy TEMPLATE template0"
pg_dump -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER" -Fc "$db" |
  pg_restore -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER" --exit-on-error -d "$copy"
[ "$(source_of "$copy")" = "$(source_of "$db")" ] || fail "the restored function differs"
[ "$(calls "$copy" "09'0123" 60)" = 2 ] || fail "the restored rules do not fire"
[ "$(calls "$copy" "0\\9" 1)" = 1 ] || fail "the restored backslash prefix does not fire"
q "$copy" "UPDATE AlertRules SET Enabled = false WHERE RuleName = 'dear'" >/dev/null
[ "$(calls "$copy" "09'0123" 60)" = 1 ] || fail "a rule switched off after the restore still fires"

# An earlier release's server: its own function, no compiled rules' table.
q "$copy" "DROP TRIGGER AlertRules_Compile ON AlertRules; DROP TABLE AlertRules_Compiled;
           CREATE OR REPLACE FUNCTION Alerts_Check_Calls() RETURNS trigger LANGUAGE plpgsql
           AS \$\$BEGIN RETURN NULL; END\$\$" >/dev/null
[ "$(calls "$copy" "09'0123" 60)" = 0 ] || fail "the earlier function was not in place"
psql "${conn[@]}" -d "$copy" -c "SET client_min_messages = warning" -f "$source_dir/server/alerts.sql" >/dev/null
[ "$(calls "$copy" "09'0123" 60)" = 1 ] || fail "loading alerts.sql again did not write the function from the rules"
q "$copy" "UPDATE AlertRules SET Enabled = true" >/dev/null
[ "$(calls "$copy" "09'0123" 60)" = 2 ] || fail "a rule change after loading alerts.sql again does not compile"
[ "$(q "$copy" "SELECT prosecdef AND proacl IS NOT NULL AND NOT has_function_privilege('public', oid, 'EXECUTE')
               FROM pg_proc WHERE oid = 'alerts_check_calls()'::regprocedure")" = t ] ||
  fail "the function written again is not its owner's alone"
echo "check_alert_rules_dump: ok"
