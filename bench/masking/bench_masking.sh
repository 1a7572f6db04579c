#!/usr/bin/env bash
# The cost of the codes masked by the server: the statements of a report of
# each family that reads codes, the live refresh and a dashboard PIN block,
# as the workstation login at level 0 and at level 9, through the masking
# views (roles.sql's default)  vs  the tables themselves with the program
# alone masking (roles.sql -v masked_codes=off, the floor). Medians of BENCH_RUNS executions
# (default 15) in one open session (psql \timing), BENCH_ROUNDS (5) rounds
# taking turns, median of the rounds, on BENCH_CALLS demo calls
# (default 1000000); then the plans of a one-month PIN report, the PIN
# overview and the live refresh through the views.
#   bench/masking/bench_masking.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
runs=${BENCH_RUNS:-15}
calls=${BENCH_CALLS:-1000000}
work=$(mktemp -d /tmp/kalvo-bench-masking.XXXXXX)
chmod 755 "$work"
trap 'pg_cluster_stop "$work/pg"; rm -rf "$work"' EXIT
port=$(pg_free_port)
pg_cluster_init "$work/pg" "$port"
pg_cluster_start "$work/pg"
sql() { pg_psql "$work/pg" "$port" "$@"; }
password=$(pg_random_password)
# Two workstation logins: bench_ws reads through the views (roles.sql's
# default), bench_plain the tables (masked_codes=off); their runs take turns.
sql -d postgres <<<"CREATE ROLE bench_owner NOLOGIN; CREATE ROLE bench_ws LOGIN PASSWORD '$password';
CREATE ROLE bench_plain LOGIN PASSWORD '$password'; CREATE DATABASE kalvo OWNER bench_owner;"
(umask 077; printf '127.0.0.1:%s:*:bench_ws:%s\n127.0.0.1:%s:*:bench_plain:%s\n' \
  "$port" "$password" "$port" "$password" >"$work/pgpass")
owner() { PGOPTIONS='-c role=bench_owner' sql -d kalvo "$@"; }
owner -f "$root/server/schema.sql" >/dev/null
owner -v calls="$calls" -f "$root/server/demo_data.sql" >/dev/null
owner -v login=bench_ws -f "$root/server/roles.sql" >/dev/null 2>&1
owner -v login=bench_plain -v masked_codes=off -f "$root/server/roles.sql" >/dev/null 2>&1
sql -d kalvo -c "VACUUM ANALYZE" >/dev/null
login() {
  local user=$1
  shift
  PGPASSFILE="$work/pgpass" psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U "$user" -d kalvo "$@"
}
month=$(owner -At -c "SELECT date_trunc('month', max(CallDateTime))::date FROM TelephoneCalls")
range="CallDateTime >= date '$month' AND CallDateTime < date '$month' + interval '1 month'"
declare -A statement=(
  [pin-overview]="SELECT PinCode, PinName, sum(Calls), sum(Duration), sum(CallCost) FROM CallSummary_Code WHERE CallDate >= date '$month' - interval '12 months' AND COALESCE(PinCode, '') <> '' GROUP BY PinCode, PinName ORDER BY PinCode, PinName"
  [pin-detail]="SELECT CallDateTime, CallType, Extension, NumberOut, DestinationName, AreaName, Duration, CallCost, CallCost_VAT, PinCode, PinName FROM TelephoneCalls WHERE COALESCE(PinCode, '') <> '' AND $range ORDER BY PinCode, CallDateTime, TelephoneCallID"
  [account-detail]="SELECT CallDateTime, CallType, Extension, NumberOut, AreaName, Duration, CallCost, AccountCode, AccountName FROM TelephoneCalls WHERE COALESCE(AccountCode, '') <> '' AND $range ORDER BY AccountCode, CallDateTime, TelephoneCallID"
  [department-detail]="SELECT CallDateTime, CallType, DepartmentID, Extension, PinCode, PinName, NumberOut, Duration, CallCost FROM TelephoneCalls WHERE $range ORDER BY DepartmentID, CallDateTime, Extension, TelephoneCallID"
  [company-top-pins]="SELECT PinCode, PinName, count(*), sum(Duration) FROM TelephoneCalls WHERE $range GROUP BY PinCode, PinName ORDER BY count(*) DESC, PinCode LIMIT 10"
  [extension-detail]="SELECT CallDateTime, CallType, Extension, ExtensionName, NumberOut, Duration, CallCost FROM TelephoneCalls WHERE $range ORDER BY Extension, CallDateTime, TelephoneCallID"
  [live-refresh]="EXECUTE live(50)"
  [dashboard-pin-block]="EXECUTE block(:'pin')"
)
order=(pin-overview pin-detail account-detail department-detail company-top-pins extension-detail live-refresh dashboard-pin-block)
prepare="PREPARE live(bigint) AS SELECT * FROM (SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT \$1) AS l ORDER BY CallDateTime, TelephoneCallID;"
# The MyCalls PIN block's statement (Block_Statement): the calls of one PIN
# row, this month, picked by the masks kept beside the codes.
prepare+="PREPARE block(text) AS SELECT count(*) FILTER (WHERE CallType IN ('O', 'OT')), count(*) FILTER (WHERE CallType IN ('I', 'IT')), count(*) FILTER (WHERE CallType = 'U') FROM TelephoneCalls WHERE PinCode_Mask = (SELECT Number_Mask FROM PinNumbers WHERE PinNumberID = \$1) AND CallDateTime BETWEEN '$month'::timestamp AND '$month'::timestamp + interval '1 month';"
# timed USER LEVEL NAME: the median in ms.
timed() {
  local user=$1 level=$2 name=$3
  { [ "$level" = 9 ] && echo "SELECT FROM SecurityRole_Level('level9');"
    echo "SET plan_cache_mode = force_generic_plan;"
    echo "$prepare"
    echo "SELECT PinNumberID AS pin FROM PinNumbers WHERE Number <> '' ORDER BY PinNumberID OFFSET 3 LIMIT 1 \\gset"
    echo "${statement[$name]};"   # warm
    echo '\timing on'
    for _ in $(seq "$runs"); do echo "${statement[$name]};"; done; } |
    login "$user" -o /dev/null | awk '/^Time:/ {print $2}' | median
}
rounds=${BENCH_ROUNDS:-5}
printf '%-22s %5s %12s %12s %7s\n' "statement (ms, median)" level masked floor ratio
for level in 0 9; do
  for name in "${order[@]}"; do
    with=() without=()
    for _ in $(seq "$rounds"); do
      with+=("$(timed bench_ws "$level" "$name")")
      without+=("$(timed bench_plain "$level" "$name")")
    done
    w=$(printf '%s\n' "${with[@]}" | median)
    o=$(printf '%s\n' "${without[@]}" | median)
    printf '%-22s %5s %12s %12s %7s\n' "$name" "$level" "$w" "$o" "$(ratio "$w" "$o")"
  done
done
echo
echo "Plans through the views at level 0:"
login bench_ws <<SQL
SET plan_cache_mode = force_generic_plan;
$prepare
EXPLAIN (COSTS OFF) EXECUTE live(50);
EXPLAIN (COSTS OFF) ${statement[pin-detail]};
EXPLAIN (COSTS OFF) ${statement[pin-overview]};
SQL
