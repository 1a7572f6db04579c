#!/usr/bin/env bash
# What 20 enabled alert rules cost the writers of the calls, and how soon a
# listener holds an alert, each figure beside its floor in one run:
#   a batch INSERT ... SELECT of a tenth of the calls      20 rules  vs  none
#   single-row inserts through pgbench over TCP, each its own transaction
#                                                          20 rules  vs  none
#   COMMIT of a call breaking a rule to the listener having read the alert's
#   row  vs  COMMIT of a bare NOTIFY to the listener having it (medians and
#   99th percentiles of alternating rounds)
#   the same for the program's own session: COMMIT to the workstation's alert
#   count updated  vs  COMMIT of a bare NOTIFY to that session handing it on
# The 20 rules are of every kind and do not fire on the calls measured (a
# rule with no matching calls must cost next to nothing); "none" is the same
# rules switched off, and the trigger switched off altogether is shown too.
# Medians of BENCH_RUNS runs (default 5).
#   bench/alerts/bench_alerts.sh                 (10^5 and 10^6 calls)
#   bench/alerts/bench_alerts.sh 100000
#   BENCH_ALERTS_ONLY=latency bench/alerts/bench_alerts.sh 10000000   (the latencies alone)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KALVO_BUILD_DIR:-$root/build}
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
sizes=${*:-100000 1000000}
runs=${BENCH_RUNS:-5}
only=${BENCH_ALERTS_ONLY:-}
latency_bin="$build/bin/bench_alert_latency"
desk_bin="$build/bin/bench_desk_latency"
[ -x "$latency_bin" ] || { echo "bench_alerts.sh: build first (no $latency_bin)" >&2; exit 1; }
[ -x "$desk_bin" ] || { echo "bench_alerts.sh: build first (no $desk_bin)" >&2; exit 1; }
bench_cluster alerts
# A login over TCP, as the rating program and the workstations connect.
password=$(pg_random_password)
sql -d postgres <<<"CREATE ROLE kalvo_bench LOGIN SUPERUSER PASSWORD '$password';"
(umask 077 && printf '127.0.0.1:%s:*:kalvo_bench:%s\n' "$port" "$password" >"$work/pgpass")
unset password
export PGPASSFILE="$work/pgpass"
tcp=(-h 127.0.0.1 -p "$port" -U kalvo_bench)

rules_sql="
DELETE FROM AlertRules;
INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES
  ('cost 1', 'Cost', 900000.00), ('cost 2', 'Cost', 950000.00), ('cost 3', 'Cost', 990000.00);
INSERT INTO AlertRules (RuleName, RuleKind, MaxDuration, OutboundOnly) VALUES
  ('long 1', 'Duration', 86400, true), ('long 2', 'Duration', 90000, false);
INSERT INTO AlertRules (RuleName, RuleKind, Prefixes, AllowedNumbers) VALUES
  ('premium', 'Number', '{0900,0860,0861,0862}', NULL),
  ('satellite', 'Number', '{00870,00881,00882}', '{008821}'),
  ('far', 'Number', '{00679,00682,00683,00690}', NULL);
INSERT INTO AlertRules (RuleName, RuleKind, BusinessDays, BusinessFrom, BusinessTo, MinCost) VALUES
  ('night 1', 'AfterHours', '{1,2,3,4,5}', '07:00', '18:00', 50000.00),
  ('night 2', 'AfterHours', '{0,1,2,3,4,5,6}', '06:00', '22:00', 80000.00),
  ('weekend', 'AfterHours', '{1,2,3,4,5}', '00:00', '23:59:59', 70000.00);
INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxCalls, MaxAmount, WindowMinutes) VALUES
  ('ext burst', 'Burst', 'Extension', 500, NULL, 10),
  ('ext spend', 'Burst', 'Extension', NULL, 50000.00, 60),
  ('pin burst', 'Burst', 'PinCode', 500, NULL, 10),
  ('trunk burst', 'Burst', 'TrunkNumber', 5000, NULL, 5);
INSERT INTO AlertRules (RuleName, RuleKind, CallCenterUserBcc, CallCenterPage, MaxCalls, WindowMinutes) VALUES
  ('missed 1', 'Unanswered', 'BENCH-0001', 1, 500, 15),
  ('missed 2', 'Unanswered', 'BENCH-0001', 2, 500, 15);
INSERT INTO AlertRules (RuleName, RuleKind, BudgetKind, BudgetPercent) VALUES
  ('ext budget', 'Budget', 0, 80), ('pin budget', 'Budget', 1, 80);
INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('cost 4', 'Cost', 999999.00);
DELETE FROM MyCalls_CallCenter WHERE UserBcc = 'BENCH-0001';
INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, Number)
SELECT 'BENCH-0001', 1 + (row_number() OVER (ORDER BY Number))::integer % 2, Number
FROM Extensions ORDER BY Number LIMIT 20;
"
rules() {  # DB on|off|trigger-off
  case $2 in
    on) sql -d "$1" -c "ALTER TABLE TelephoneCalls ENABLE TRIGGER TelephoneCalls_Alerts" -c "UPDATE AlertRules SET Enabled = true" ;;
    off) sql -d "$1" -c "ALTER TABLE TelephoneCalls ENABLE TRIGGER TelephoneCalls_Alerts" -c "UPDATE AlertRules SET Enabled = false" ;;
    trigger-off) sql -d "$1" -c "ALTER TABLE TelephoneCalls DISABLE TRIGGER TelephoneCalls_Alerts" ;;
  esac >/dev/null
}

out=""
for n in $sizes; do
  db="alerts_$n"
  sql -d postgres -c "CREATE DATABASE $db" >/dev/null
  sql -d "$db" -f "$root/server/schema.sql" >/dev/null
  sql -d "$db" -f "$root/server/alerts.sql" >/dev/null
  sql -d "$db" -v calls="$n" -f "$root/server/demo_data.sql" >/dev/null 2>&1
  sql -d "$db" -c "$rules_sql" >/dev/null
  [ "$(sql -d "$db" -At -c "SELECT count(*) FROM AlertRules")" = 20 ] || { echo "not 20 rules" >&2; exit 1; }
  sql -d "$db" -c "VACUUM ANALYZE" >/dev/null

  if [ "$only" != latency ]; then
  # Batch: the newest tenth of the calls again, a year on, rolled back.
  sql -d "$db" -c "CREATE UNLOGGED TABLE bench_new AS SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC LIMIT $((n / 10))" \
    -c "UPDATE bench_new SET CallDateTime = CallDateTime + interval '1 year', CallDate = CallDate + 365" \
    -c "SELECT TelephoneCalls_Make_Partitions((SELECT min(CallDateTime) FROM bench_new)::date, 13)" >/dev/null
  bulk="BEGIN; INSERT INTO TelephoneCalls SELECT * FROM bench_new; SELECT count(*) FROM Alerts; ROLLBACK;"
  declare -A ms=()
  fired=""
  for how in on off trigger-off; do ms[$how]=""; done
  for _ in $(seq "$runs"); do
    for how in on off trigger-off; do
      rules "$db" "$how"
      res=$(printf '\\timing on\n%s\n' "$bulk" | sql -d "$db" -At)
      ms[$how]+="$(awk '/^Time:/ {n++; if (n == 2) print $2}' <<<"$res") "
      [ "$how" != on ] || fired=$(grep -E "^[0-9]+$" <<<"$res")
    done
  done
  med() { tr ' ' '\n' <<<"$1" | grep . | median; }
  b_on=$(med "${ms[on]}"); b_off=$(med "${ms[off]}"); b_none=$(med "${ms[trigger-off]}")
  out+=$(printf '%-8s %-28s %10s %10s %10s %6s' "$n" "batch INSERT $((n / 10)) ms" "$b_on" "$b_off" "$b_none" \
    "$(ratio "$b_on" "$b_off" 3)")$'\n'
  [ "$fired" = 0 ] || echo "note: the batch raised $fired alerts" >&2

  # Single rows: a call from a random extension and trunk of the demo's, one
  # transaction each, over TCP. pgbench writes thousands of calls a second,
  # far more than an exchange: so that a burst rule's window holds the calls
  # of the demo's rate and not of pgbench's, the calls fall at random in the
  # last 30 days (the rating program writes a call once it has ended, so a
  # call's time is in the past anyway).
  read -r ext_lo ext_hi <<<"$(sql -d "$db" -At -F ' ' -c "SELECT min(Number::integer), max(Number::integer) FROM Extensions WHERE Number ~ '^[0-9]+$'")"
  trunks=$(sql -d "$db" -At -c "SELECT '{' || string_agg(DISTINCT TrunkNumber, ',') || '}' FROM TelephoneCalls")
  { echo "\\set e random($ext_lo, $ext_hi)"
    echo "\\set s random(0, 2592000)"
    echo "\\set t random(1, $(sql -d "$db" -At -c "SELECT count(DISTINCT TrunkNumber) FROM TelephoneCalls"))"
    echo "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, NumberOut, TrunkNumber, PinCode, Duration, CallCost) VALUES (localtimestamp(0) - :s * interval '1 second', 'O', :e, 'X', '0115550100', ('$trunks'::text[])[:t], '', 60, 1.00);"; } >"$work/insert.sql"
  declare -A us=()
  for how in on off trigger-off; do us[$how]=""; done
  for _ in $(seq "$runs"); do
    for how in on off trigger-off; do
      rules "$db" "$how"
      us[$how]+="$("$PG_BIN/pgbench" -n "${tcp[@]}" -f "$work/insert.sql" -t 2000 "$db" 2>&1 |
        awk '/latency average/ {printf "%d", $4 * 1000}') "
    done
  done
  s_on=$(med "${us[on]}"); s_off=$(med "${us[off]}"); s_none=$(med "${us[trigger-off]}")
  out+=$(printf '%-8s %-28s %10s %10s %10s %6s' "$n" "single INSERT us/call" "$s_on" "$s_off" "$s_none" \
    "$(ratio "$s_on" "$s_off" 3)")$'\n'
  [ "$(sql -d "$db" -At -c "SELECT count(*) FROM Alerts")" = 0 ] || echo "note: the single rows raised alerts" >&2
  fi

  # Latency, the 20 rules on ('cost 4' fires for the bench's dear call).
  rules "$db" on
  read -r bare50 bare99 alert50 alert99 heard50 <<<"$("$latency_bin" "host=127.0.0.1 port=$port dbname=$db user=kalvo_bench" 1000)"
  lat+=$(printf '%-8s %-28s %10s %10s %10s %10s %10s %6s' "$n" "COMMIT to listener us" "$alert50" "$bare50" "$alert99" "$bare99" \
    "$heard50" "$(ratio "$alert50" "$bare50" 3)")$'\n'
  read -r desk50 desk99 dbare50 dbare99 <<<"$("$desk_bin" "host=127.0.0.1 port=$port dbname=$db user=kalvo_bench" 1000)"
  lat+=$(printf '%-8s %-28s %10s %10s %10s %10s %10s %6s' "$n" "COMMIT to desk count us" "$desk50" "$dbare50" "$desk99" "$dbare99" \
    "-" "$(ratio "$desk50" "$dbare50" 3)")$'\n'
  sql -d postgres -c "DROP DATABASE $db" >/dev/null
done

printf '%-8s %-28s %10s %10s %10s %6s\n' calls "write" "20 rules" "rules off" "no trigger" "ratio"
printf '%s' "$out"
printf '%-8s %-28s %10s %10s %10s %10s %10s %6s\n' calls "alert latency" "alert p50" "NOTIFY p50" "alert p99" "NOTIFY p99" "heard p50" "ratio"
printf '%s' "${lat:-}"
