#!/usr/bin/env bash
# The cost of one log entry as the workstation writes it: AuditTrails_Write()
# called by the workstation login, beside its floor, the plain insert of the
# same row (what the program sent before the server wrote the logs itself),
# each prepared once and executed N times in one open psql session. Prints
# the median microseconds an entry of BENCH_RUNS runs (default 5).
#   bench/logs/bench_logs.sh [N]     (default N = 5000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
n=${1:-5000}
runs=${BENCH_RUNS:-5}
bench_cluster logs
sql -d postgres -c "CREATE ROLE kalvo_owner NOLOGIN" -c "CREATE ROLE kalvo_ws NOLOGIN" \
  -c "CREATE DATABASE kalvo OWNER kalvo_owner" >/dev/null
PGOPTIONS="-c role=kalvo_owner" sql -d kalvo -f "$root/server/schema.sql" >/dev/null
PGOPTIONS="-c role=kalvo_owner" sql -d kalvo -v login=kalvo_ws -f "$root/server/roles.sql" >/dev/null 2>&1

# Milliseconds for N executions of a prepared statement as ROLE.
timed() {
  local role=$1 prepare=$2 start end
  {
    echo "$prepare"
    for i in $(seq "$n"); do echo "EXECUTE w($i);"; done
  } >"$work/run.sql"
  start=$(date +%s%N)
  PGOPTIONS="-c role=$role" sql -d kalvo -o /dev/null -f "$work/run.sql"
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
entry="0, \$1, 'Report: Trunk Usage Report Generated OK. ', 'frmReport_TrunkUsage.ReportRun(...)'"
for _ in $(seq "$runs"); do
  timed kalvo_ws "PREPARE w(integer) AS SELECT AuditTrails_Write($entry);" >>"$work/function"
  timed kalvo_owner "PREPARE w(integer) AS INSERT INTO AuditTrails (AuditType, ItemID, ItemName, AuditSource) VALUES ($entry);" >>"$work/insert"
done
f=$(median <"$work/function")
i=$(median <"$work/insert")
printf 'one audit entry (%d in one session, median of %d runs):\n' "$n" "$runs"
printf '  AuditTrails_Write() as the workstation login  %6.1f us\n' "$(ratio "$f" "$n" 3)"
printf '  plain prepared INSERT (floor)                %6.1f us\n' "$(ratio "$i" "$n" 3)"
printf '  ratio                                         %s\n' "$(ratio "$f" "$i")"
