#!/usr/bin/env bash
# The cost of the password-level guards on the workstation's single-row
# writes: as the workstation login at level 9, an extension's budget change
# (a row guard, Budgets) and an extension's change (a statement guard,
# Extensions), each with its guard  vs  the same with the guard switched off
# (the floor). Medians of BENCH_RUNS statements (default 200) in one open
# session (psql \timing), on the demo data.
#   bench/levels/bench_levels.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
runs=${BENCH_RUNS:-200}
bench_cluster levels
password=$(pg_random_password)
sql -d postgres <<<"CREATE ROLE bench_owner NOLOGIN; CREATE ROLE bench_ws LOGIN PASSWORD '$password';
CREATE DATABASE kalvo OWNER bench_owner;"
(umask 077; printf '127.0.0.1:%s:*:bench_ws:%s\n' "$port" "$password" >"$work/pgpass")
owner() { PGOPTIONS='-c role=bench_owner' sql -d kalvo "$@"; }
owner -f "$root/server/schema.sql" >/dev/null
owner -v login=bench_ws -f "$root/server/roles.sql" >/dev/null
owner -v calls=1000 -f "$root/server/demo_data.sql" >/dev/null
ext=$(owner -At -c "SELECT BudgetID FROM Budgets WHERE Budget_ID = 0 AND BudgetID IN (SELECT ExtensionID FROM Extensions) ORDER BY BudgetID LIMIT 1")
[ -n "$ext" ] || { echo "no extension with a budget in the demo data" >&2; exit 1; }
ext=${ext//"'"/"''"}  # as an SQL literal
# Median of `runs` executions of a statement by the workstation login at
# level 9; @ in the statement is the run's number.
timed() {
  { echo "SELECT FROM SecurityRole_Level('level9');"; echo '\timing on'
    for i in $(seq "$runs"); do echo "${1//@/$i}"; done; } |
    PGPASSFILE="$work/pgpass" psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U bench_ws \
      -d kalvo -o /dev/null | awk '/^Time:/ {print $2}' | median
}
guard() { owner -c "ALTER TABLE $1 $2 TRIGGER $1_level_guard" >/dev/null; }
declare -A statement=(
  [Budgets]="UPDATE Budgets SET Budget = @, Balance = @ - Used WHERE BudgetID = '$ext' AND Budget_ID = 0;"
  [Extensions]="UPDATE Extensions SET LastName = 'Name @' WHERE ExtensionID = '$ext';")
printf '%-32s %10s %10s %7s\n' "one-row UPDATE (ms, median)" guarded floor ratio
for t in Budgets Extensions; do
  with=$(timed "${statement[$t]}")
  guard "$t" DISABLE
  without=$(timed "${statement[$t]}")
  guard "$t" ENABLE
  printf '%-32s %10s %10s %7s\n' "$t" "$with" "$without" "$(ratio "$with" "$without")"
done
