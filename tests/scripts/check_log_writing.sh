#!/usr/bin/env bash
# The logs as the workstation login writes them, through the server's log
# functions only: the server numbers and times every entry and never takes
# an archived one; a table of the caller's own cannot stand in for the real
# one; and two sessions writing 1000 entries each at once all land, each
# session's in its own order, with increasing numbers and server times that
# never go back.
set -euo pipefail
db="t_logs_$$_$RANDOM"
ws=${KALVO_TEST_WORKSTATION_USER:?run the tests through scripts/test}
[ "$ws" != "$KALVO_TEST_PGUSER" ] || { echo "the workstation login is the superuser" >&2; exit 1; }
admin=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
login=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$ws" -d "$db")
work=$(mktemp -d "${KALVO_TEST_WORKDIR:-/tmp}/logs.XXXXXX")
psql "${admin[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
trap 'psql "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
check() {  # check WHAT SQL: the SQL, run as the superuser, answers t
  local got
  got=$(psql "${admin[@]}" -d "$db" -At -c "$2")
  [ "$got" = t ] || fail "$1 ($got)"
}

# One entry of each log, in a far time zone and inside a long transaction:
# the time is the server's clock at the insert, read in the session's zone,
# whatever the transaction's start.
psql "${login[@]}" -At >"$work/one" <<'SQL'
SET TimeZone = 'Pacific/Kiritimati';
SELECT date_trunc('second', clock_timestamp()::timestamp);
BEGIN;
SELECT pg_sleep(1.2);
SELECT AuditTrails_Write(1, 105, 'Deleted Extension Info: O''Neil', 'frmExtensions: cmdDeleteClick(Sender: TObject)');
SELECT Exceptions_Write('frmMain', 'can''t', 'Parse_AuditTrail_Table SQL Query Failed');
SELECT Remote_SessionLog_Write('tester, host', 1, 'Connect');
COMMIT;
SELECT date_trunc('second', clock_timestamp()::timestamp);
SQL
before=$(sed -n 1p "$work/one")
after=$(tail -n 1 "$work/one")
check "the audit entry is the caller's texts with the server's number, time and Archived" "
  SELECT count(*) = 1 AND bool_and(AuditType = 1 AND ItemID = 105
         AND ItemName = 'Deleted Extension Info: O''Neil'
         AND AuditSource = 'frmExtensions: cmdDeleteClick(Sender: TObject)' AND NOT Archived
         AND AuditDateTime BETWEEN timestamp '$before' + interval '1 second' AND '$after')
  FROM AuditTrails"
check "the exception entry" "
  SELECT count(*) = 1 AND bool_and(Source = 'frmMain' AND Message = 'can''t'
         AND CreatedDateTime BETWEEN timestamp '$before' + interval '1 second' AND '$after')
  FROM Exceptions"
check "the session entry" "
  SELECT count(*) = 1 AND bool_and(Connect_User = 'tester, host' AND EventID = 1
         AND EventStr = 'Connect'
         AND Connect_DateTime BETWEEN timestamp '$before' + interval '1 second' AND '$after')
  FROM Remote_SessionLog"

# A temporary table or function of the caller's own is not what the
# functions write to.
psql "${login[@]}" -o /dev/null <<'SQL'
CREATE TEMP TABLE AuditTrails (AuditTrailID integer, AuditType integer, ItemID integer,
    ItemName text, AuditSource text, AuditDateTime timestamp, Archived boolean);
CREATE TEMP TABLE Exceptions (ExceptionID integer, Source text, Message text,
    ExceptionType text, CreatedDateTime timestamp);
SELECT AuditTrails_Write(0, 5, 'past a temporary table', 's');
SELECT Exceptions_Write('frmMain', 'past a temporary table', 't');
SQL
check "entries pass a temporary table of the same name" "
  SELECT (SELECT count(*) FROM AuditTrails WHERE ItemName = 'past a temporary table')
       + (SELECT count(*) FROM Exceptions WHERE Message = 'past a temporary table') = 2"

# Two sessions at once, 1000 separate calls each, both starting at the same
# moment and lasting long enough (a short pause every 100 calls) to overlap.
start=$(($(date +%s) + 2))
for s in A B; do
  {
    echo "SELECT pg_sleep(greatest(0, $start - extract(epoch FROM clock_timestamp())));"
    for i in $(seq 1 1000); do
      printf "SELECT AuditTrails_Write(0, %d, 'entry %d', '%s');\n" "$i" "$i" "$s"
      [ $((i % 100)) -ne 0 ] || echo "SELECT pg_sleep(0.02);"
    done
  } >"$work/$s.sql"
done
psql "${login[@]}" -o /dev/null -f "$work/A.sql" & a=$!
psql "${login[@]}" -o /dev/null -f "$work/B.sql" & b=$!
wait "$a" || fail "session A's entries were refused"
wait "$b" || fail "session B's entries were refused"
check "both sessions' entries landed, each in its order, with server times that never go back" "
  WITH s AS (
      SELECT AuditSource, ItemID, ItemName, AuditDateTime, Archived,
             row_number() OVER w AS n,
             lag(AuditDateTime) OVER w AS previous
      FROM AuditTrails WHERE AuditSource IN ('A', 'B')
      WINDOW w AS (PARTITION BY AuditSource ORDER BY AuditTrailID))
  SELECT count(*) = 2000 AND count(DISTINCT AuditSource) = 2
         AND bool_and(ItemID = n AND ItemName = 'entry ' || n AND NOT Archived
                      AND (previous IS NULL OR AuditDateTime >= previous))
  FROM s"
check "the two sessions ran at the same time" "
  SELECT (SELECT max(AuditTrailID) FROM AuditTrails WHERE AuditSource = 'A')
       > (SELECT min(AuditTrailID) FROM AuditTrails WHERE AuditSource = 'B')
     AND (SELECT max(AuditTrailID) FROM AuditTrails WHERE AuditSource = 'B')
       > (SELECT min(AuditTrailID) FROM AuditTrails WHERE AuditSource = 'A')"
echo "log writing: server-numbered and server-timed, in order from two sessions at once"
