#!/usr/bin/env bash
# The per-day call summaries at several table sizes, each figure beside its
# floor in one run:
#   Extension Overview over 13 months from the summaries  vs  the plain grouped
#     statement over the calls (both through psql in an open session)
#   the This-Year extension chart from the summaries      vs  the same over the calls
#   loading the demo calls (server/demo_data.sql, which sums them into the
#     summaries)  vs  the same load without the summaries
#   a bulk INSERT ... SELECT of a tenth of the calls, the live feed's
#     demo_feed_call() and single-row inserts, updates and deletes (as the
#     rating program makes them): with the summaries' triggers  vs  with them
#     switched off
# Medians of BENCH_RUNS runs (default 5).
#   bench/summaries/bench_summaries.sh 1000000
#   flock /tmp/kalvo-big.lock bench/summaries/bench_summaries.sh 10000000
# BENCH_SUMMARY_LOAD_ONLY=1: the demo loads only.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
sizes=${*:-1000000}
runs=${BENCH_RUNS:-5}
bench_cluster summaries
# The single-row writes come over TCP with a password, as the rating program
# connects (not over the owner's socket).
password=$(pg_random_password)
sql -d postgres <<<"CREATE ROLE kalvo_bench LOGIN SUPERUSER PASSWORD '$password';" >/dev/null
(umask 077 && printf '127.0.0.1:%s:*:kalvo_bench:%s\n' "$port" "$password" >"$work/pgpass")
export PGPASSFILE="$work/pgpass"
unset password
# pgbench_tcp DB SCRIPT: microseconds a transaction, 2000 of them in one session.
pgbench_tcp() {
  "$PG_BIN/pgbench" -n -h 127.0.0.1 -p "$port" -U kalvo_bench -f "$2" -t 2000 "$1" 2>&1 |
    awk '/latency average/ {printf "%d", $4 * 1000}'
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Median of `runs` executions of a statement in one open session (psql \timing).
timed() {
  local db=$1 statement=$2
  { echo '\timing on'; for _ in $(seq "$runs"); do echo "$statement"; done; } |
    sql -d "$db" -o /dev/null | awk '/^Time:/ {print $2}' | median
}
# The summaries' triggers on or off.
triggers() {
  local db=$1 how=$2
  sql -d "$db" -c "ALTER TABLE TelephoneCalls $how TRIGGER TelephoneCalls_Summaries_Insert" \
    -c "ALTER TABLE TelephoneCalls $how TRIGGER TelephoneCalls_Summaries_Update" \
    -c "ALTER TABLE TelephoneCalls $how TRIGGER TelephoneCalls_Summaries_Delete" \
    -c "ALTER TABLE TelephoneCalls $how TRIGGER TelephoneCalls_Summaries_Truncate"
}

# The range of the last 13 months, whole days, and the same with partial ends.
first=$(date -d "$(date +%Y-%m-01) -12 months" +%Y-%m-%d)
last=$(date +%Y-%m-%d)
ext_values="OutBound, InBound, Unanswered, Calls, Duration, CallCost, CallCost_VAT"
ext_calls="COUNT(*) FILTER (WHERE CallType IN ('O', 'OT')), COUNT(*) FILTER (WHERE CallType IN ('I', 'IT')), COUNT(*) FILTER (WHERE CallType = 'U'), COUNT(*), SUM(Duration), SUM(CallCost), SUM(CallCost_VAT)"
ext_sums="COALESCE(SUM(OutBound), 0)::bigint, COALESCE(SUM(InBound), 0)::bigint, COALESCE(SUM(Unanswered), 0)::bigint, COALESCE(SUM(Calls), 0)::bigint, COALESCE(SUM(Duration), 0)::bigint, COALESCE(SUM(CallCost), 0.00), COALESCE(SUM(CallCost_VAT), 0.00)"
overview_summary() {  # from to: the report's statement over the summaries
  local f="'$1'::timestamp" t="'$2'::timestamp"
  echo "SELECT Extension, ExtensionName, $ext_sums FROM (SELECT Extension, ExtensionName, $ext_values FROM CallSummary_Extension WHERE CallDate BETWEEN ($f + interval '1 day' - interval '1 second')::date AND ($t + interval '1 second')::date - 1 UNION ALL SELECT Extension, ExtensionName, $ext_calls FROM TelephoneCalls WHERE (CallDateTime BETWEEN $f AND LEAST($t, ($f + interval '1 day' - interval '1 second')::date - interval '1 second') OR CallDateTime BETWEEN GREATEST($f, ($t + interval '1 second')::date::timestamp) AND $t) GROUP BY 1, 2) AS s GROUP BY 1, 2 ORDER BY 1;"
}
overview_plain() {
  echo "SELECT Extension, ExtensionName, COUNT(*) FILTER (WHERE CallType IN ('O', 'OT')), COUNT(*) FILTER (WHERE CallType IN ('I', 'IT')), COUNT(*) FILTER (WHERE CallType = 'U'), COUNT(Extension), COALESCE(SUM(Duration), 0), COALESCE(SUM(CallCost), 0.00), COALESCE(SUM(CallCost_VAT), 0.00) FROM TelephoneCalls WHERE CallDateTime BETWEEN '$1'::timestamp AND '$2'::timestamp GROUP BY 1, 2 ORDER BY 1;"
}
year_from="$(date +%Y)-01-01 00:00:00"
year_to="$(date +%Y)-12-31 23:59:59"
chart_summary="SELECT Extension, ExtensionName, COALESCE(SUM(OutBound), 0)::bigint AS OutBound, COALESCE(SUM(InBound), 0)::bigint AS InBound, COALESCE(SUM(Unanswered), 0)::bigint AS Unanswered, COALESCE(SUM(Calls), 0)::bigint AS Calls FROM (SELECT Extension, ExtensionName, OutBound, InBound, Unanswered, Calls FROM CallSummary_Extension WHERE CallDate BETWEEN '$year_from'::date AND '$year_to'::date) AS s GROUP BY Extension, ExtensionName ORDER BY Extension, ExtensionName;"
chart_plain="SELECT Extension, ExtensionName, COUNT(*) FILTER (WHERE CallType IN ('O','OT')) AS OutBound, COUNT(*) FILTER (WHERE CallType IN ('I','IT')) AS InBound, COUNT(*) FILTER (WHERE CallType = 'U') AS Unanswered, COUNT(*) AS Calls FROM TelephoneCalls WHERE CallDateTime BETWEEN '$year_from'::timestamp AND '$year_to'::timestamp GROUP BY Extension, ExtensionName ORDER BY Extension, ExtensionName;"

reads=""
writes=""
for n in $sizes; do
  # The demo generator's path: it sums its calls into the summaries once
  # they are in; beside it the same load without the summaries (the triggers
  # off and the sums left out).
  grep -v '^SELECT TelephoneCalls_Summaries_Rebuild();$' "$root/server/demo_data.sql" >"$work/demo_plain.sql"
  chmod 644 "$work/demo_plain.sql"
  load_ms=()
  for how in ENABLE DISABLE; do
    db="sum_${n}_${how,,}"
    sql -d postgres -c "CREATE DATABASE $db"
    sql -d "$db" -f "$root/server/schema.sql" >/dev/null
    demo="$root/server/demo_data.sql"
    if [ "$how" = DISABLE ]; then triggers "$db" DISABLE; demo="$work/demo_plain.sql"; fi
    t0=$(now_ms)
    sql -d "$db" -v calls="$n" -f "$demo" >/dev/null 2>&1
    t1=$(now_ms)
    load_ms+=($((t1 - t0)))
  done
  if [ -n "${BENCH_SUMMARY_LOAD_ONLY:-}" ]; then
    printf '%-10s %-26s %12s %12s %7s\n' "$n" "demo_data.sql load ms" "${load_ms[0]}" "${load_ms[1]}" \
      "$(ratio "${load_ms[0]}" "${load_ms[1]}" 3)"
    sql -d postgres -c "DROP DATABASE sum_${n}_enable" -c "DROP DATABASE sum_${n}_disable"
    continue
  fi
  sql -d postgres -c "DROP DATABASE sum_${n}_disable"
  db="sum_${n}_enable"
  sql -d "$db" -f "$root/server/demo_feed.sql" >/dev/null
  sql -d "$db" -c "VACUUM ANALYZE" >/dev/null
  writes+=$(printf '%-10s %-26s %12s %12s %7s' "$n" "demo_data.sql load ms" "${load_ms[0]}" "${load_ms[1]}" \
    "$(ratio "${load_ms[0]}" "${load_ms[1]}" 3)")$'\n'

  # Bulk inserts of a tenth of the calls (rolled back), alternating with and
  # without the triggers: a new period (the newest tenth, a year on: new
  # summary rows) and the worst case, every tenth call of all 13 months
  # again (an update of most summary rows).
  sql -d "$db" -c "CREATE UNLOGGED TABLE bench_new AS SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC LIMIT $((n / 10))" \
    -c "UPDATE bench_new SET CallDateTime = CallDateTime + interval '1 year', CallDate = CallDate + 365" \
    -c "CREATE UNLOGGED TABLE bench_spread AS SELECT * FROM TelephoneCalls WHERE TelephoneCallID % 10 = 0"
  for batch in new spread; do
    bulk="BEGIN; INSERT INTO TelephoneCalls SELECT * FROM bench_$batch; ROLLBACK;"
    on=(); off=()
    for _ in $(seq 3); do
      on+=($(printf '\\timing on\n%s\n' "$bulk" | sql -d "$db" -o /dev/null | awk '/^Time:/ {print $2}' | sed -n 2p))
      off+=($(printf 'ALTER TABLE TelephoneCalls DISABLE TRIGGER TelephoneCalls_Summaries_Insert;\n\\timing on\n%s\n' "$bulk" |
        sql -d "$db" -o /dev/null | awk '/^Time:/ {print $2}' | sed -n 2p))
    done
    ms_on=$(printf '%s\n' "${on[@]}" | median)
    ms_off=$(printf '%s\n' "${off[@]}" | median)
    label=$([ "$batch" = new ] && echo "INSERT $((n / 10)), new days ms" || echo "INSERT $((n / 10)), spread ms")
    writes+=$(printf '%-10s %-26s %12s %12s %7s' "$n" "$label" "$ms_on" "$ms_off" \
      "$(ratio "$ms_on" "$ms_off" 3)")$'\n'
  done

  # One call a statement, each its own transaction, through pgbench in one
  # session over TCP: the live feed and a bare single-row insert; microseconds
  # a call, medians of alternating rounds (triggers on, then off).
  echo "SELECT demo_feed_call();" >"$work/feed.sql"
  echo "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, TrunkNumber, Duration, CallCost) VALUES (localtimestamp(0), 'O', '2001', 'X', '1', 10, 1.00);" >"$work/insert.sql"
  chmod 644 "$work/feed.sql" "$work/insert.sql"
  for what in feed insert; do
    on=(); off=()
    for _ in $(seq "$runs"); do
      for how in ENABLE DISABLE; do
        sql -d "$db" -c "ALTER TABLE TelephoneCalls $how TRIGGER TelephoneCalls_Summaries_Insert"
        us=$(pgbench_tcp "$db" "$work/$what.sql")
        if [ "$how" = ENABLE ]; then on+=("$us"); else off+=("$us"); fi
      done
    done
    us_on=$(printf '%s\n' "${on[@]}" | median)
    us_off=$(printf '%s\n' "${off[@]}" | median)
    [ -z "${BENCH_VERBOSE:-}" ] || echo "$what: triggers ${on[*]} / none ${off[*]}" >&2
    label=$([ "$what" = feed ] && echo "demo_feed_call() us/call" || echo "single INSERT us/call")
    writes+=$(printf '%-10s %-26s %12s %12s %7s' "$n" "$label" "$us_on" "$us_off" \
      "$(ratio "$us_on" "$us_off" 3)")$'\n'
  done
  sql -d "$db" -c "ALTER TABLE TelephoneCalls ENABLE TRIGGER TelephoneCalls_Summaries_Insert"

  # Single-row updates and deletes by a call's time and id, over 10^4 calls
  # of their own spread over a month two months back: a change of the cost
  # alone, a change of keys (type and extension) and a delete. The deletes
  # go through psql from a file (a call can go once), timed as a whole; the
  # calls come back, with the triggers on, before each round.
  base="$(date -d "$(date +%Y-%m-01) -2 months" +%Y-%m-%d)"
  one_k="timestamp '$base' + :k * interval '233 seconds' AND TelephoneCallID = 1000000000 + :k"
  sql -d "$db" -c "CREATE UNLOGGED TABLE bench_one AS SELECT * FROM TelephoneCalls WHERE CallDate >= '$base' LIMIT 10000" \
    -c "UPDATE bench_one AS b SET TelephoneCallID = 1000000000 + x.k, CallDateTime = timestamp '$base' + x.k * interval '233 seconds', CallDate = (timestamp '$base' + x.k * interval '233 seconds')::date FROM (SELECT ctid AS c, row_number() OVER () AS k FROM bench_one) AS x WHERE b.ctid = x.c" \
    -c "INSERT INTO TelephoneCalls SELECT * FROM bench_one"
  { echo '\set k random(1, 10000)'
    echo "UPDATE TelephoneCalls SET CallCost = CallCost + 0.01 WHERE CallDateTime = $one_k;"; } >"$work/update_cost.sql"
  { echo '\set k random(1, 10000)'
    echo "UPDATE TelephoneCalls SET CallType = CASE WHEN CallType = 'O' THEN 'I' ELSE 'O' END, Extension = CASE WHEN Extension = '2001' THEN '2002' ELSE '2001' END WHERE CallDateTime = $one_k;"; } >"$work/update_keys.sql"
  for k in $(seq 10000); do echo "DELETE FROM TelephoneCalls WHERE CallDateTime = ${one_k//:k/$k};"; done >"$work/delete.sql"
  chmod 644 "$work/update_cost.sql" "$work/update_keys.sql" "$work/delete.sql"
  for what in update_cost update_keys delete; do
    on=(); off=()
    for _ in $(seq "$runs"); do
      for how in ENABLE DISABLE; do
        if [ "$what" = delete ]; then
          triggers "$db" ENABLE >/dev/null
          sql -d "$db" -c "DELETE FROM TelephoneCalls WHERE TelephoneCallID > 1000000000" \
            -c "INSERT INTO TelephoneCalls SELECT * FROM bench_one" -c "VACUUM TelephoneCalls" >/dev/null
        fi
        triggers "$db" "$how" >/dev/null
        if [ "$what" = delete ]; then
          t0=$(date +%s%N)
          psql -X -q -h 127.0.0.1 -p "$port" -U kalvo_bench -d "$db" -o /dev/null -f "$work/delete.sql"
          us=$(( ($(date +%s%N) - t0) / 1000 / 10000 ))
        else
          us=$(pgbench_tcp "$db" "$work/$what.sql")
        fi
        if [ "$how" = ENABLE ]; then on+=("$us"); else off+=("$us"); fi
      done
    done
    us_on=$(printf '%s\n' "${on[@]}" | median)
    us_off=$(printf '%s\n' "${off[@]}" | median)
    label=$(case $what in update_cost) echo "single UPDATE cost us/call" ;; update_keys) echo "single UPDATE keys us/call" ;;
      delete) echo "single DELETE us/call" ;; esac)
    writes+=$(printf '%-10s %-26s %12s %12s %7s' "$n" "$label" "$us_on" "$us_off" \
      "$(ratio "$us_on" "$us_off" 3)")$'\n'
  done
  triggers "$db" ENABLE >/dev/null
  sql -d "$db" -c "DELETE FROM TelephoneCalls WHERE TelephoneCallID > 1000000000" -c "SELECT TelephoneCalls_Summaries_Rebuild()" >/dev/null
  sql -d "$db" -c "VACUUM ANALYZE" >/dev/null

  # The reads.
  for range in "$first 00:00:00|$last 23:59:59|13 months, whole days" \
               "$first 09:30:00|$last 12:00:59|13 months, partial ends"; do
    IFS='|' read -r f t name <<<"$range"
    ours=$(timed "$db" "$(overview_summary "$f" "$t")")
    plain=$(timed "$db" "$(overview_plain "$f" "$t")")
    reads+=$(printf '%-10s %-34s %12s %12s %8s' "$n" "Ext Overview, $name" "$ours" "$plain" \
      "$(ratio "$ours" "$plain" 3)")$'\n'
  done
  ours=$(timed "$db" "$chart_summary")
  plain=$(timed "$db" "$chart_plain")
  reads+=$(printf '%-10s %-34s %12s %12s %8s' "$n" "This-Year extension chart" "$ours" "$plain" \
    "$(ratio "$ours" "$plain" 3)")$'\n'
  rows=$(sql -d "$db" -At -c "SELECT (SELECT count(*) FROM CallSummary_Extension) || ' extension, ' || (SELECT count(*) FROM CallSummary_Trunk) || ' trunk, ' || (SELECT count(*) FROM CallSummary_Hour) || ' hour, ' || (SELECT count(*) FROM CallSummary_Code) || ' code rows'")
  reads+="$n: summaries hold $rows"$'\n'
  sql -d postgres -c "DROP DATABASE $db"
done

echo "Reads (ms, medians of $runs in an open psql session)"
printf '%-10s %-34s %12s %12s %8s\n' calls read summaries "plain calls" ratio
printf '%s' "$reads"
echo
echo "Writes (with the summaries' triggers beside without)"
printf '%-10s %-26s %12s %12s %7s\n' calls write "triggers" "no triggers" ratio
printf '%s' "$writes"
