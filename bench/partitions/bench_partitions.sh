#!/usr/bin/env bash
# Monthly partitions against the plain call table, each statement through
# psql in an already-open session (\timing: the server's answer, no process
# start), medians of BENCH_PART_RUNS runs:
#   * one month of calls (the last whole month) in a table of that month only
#     and in the table of 13 months, unpartitioned and partitioned: the
#     Extension Overview script, the Extension Detailed script, the This-Month
#     extension chart and the live refresh; the ratio to the month-only table;
#   * the plans (EXPLAIN ANALYZE) of the filtered report statements on the
#     13-month table, both layouts;
#   * the conversion of the 13-month table (server/partition_calls.sh);
#   * insert cost: the demo generator (bulk) and single-row inserts of the
#     live feed, both layouts.
#
#   bench/partitions/bench_partitions.sh
#   BENCH_PART_CALLS=13000000 BENCH_PART_RUNS=5 bench/partitions/bench_partitions.sh
#
# BENCH_PART_CALLS (default 13000000: about 10^6 calls a month) is the size of
# the 13-month table; at 10^7 or more the run waits for /tmp/kalvo-big.lock so
# only one such data set exists on the machine at a time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
calls=${BENCH_PART_CALLS:-13000000}
runs=${BENCH_PART_RUNS:-5}
insert_calls=${BENCH_PART_INSERT_CALLS:-1000000}
feed_calls=${BENCH_PART_FEED_CALLS:-2000}
if [ "$calls" -ge 10000000 ] && [ -z "${KALVO_BIG_LOCKED:-}" ]; then
  exec env KALVO_BIG_LOCKED=1 flock /tmp/kalvo-big.lock "$0" "$@"
fi
source "$root/scripts/lib/pgcluster.sh"
source "$root/scripts/lib/bench.sh"
old_layout="$root/tests/scripts/fixtures/unpartitioned_calls.sql"

work=$(mktemp -d /tmp/kalvo-bench-part.XXXXXX)
chmod 755 "$work"
trap 'pg_cluster_stop "$work/pg"; rm -rf "$work"' EXIT
port=$(pg_free_port)
pg_cluster_init "$work/pg" "$port"
pg_cluster_start "$work/pg"
password=$(pg_random_password)
pg_psql "$work/pg" "$port" -d postgres <<<"CREATE ROLE kalvo_bench LOGIN SUPERUSER PASSWORD '$password';"
(umask 077 && printf '127.0.0.1:%s:*:kalvo_bench:%s\n' "$port" "$password" >"$work/pgpass")
export PGPASSFILE="$work/pgpass"
unset password
q() { psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U kalvo_bench "$@"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# new_db NAME LAYOUT: a database made by schema.sql, with the plain call table
# of the older release when LAYOUT is "plain", given the summaries as a site
# does before its conversion (the demo loader sums its calls into them).
new_db() {
  q -d postgres -c "CREATE DATABASE $1"
  q -d "$1" -f "$root/server/schema.sql" >/dev/null
  if [ "$2" = plain ]; then
    q -d "$1" -f "$old_layout" >/dev/null
    q -d "$1" -f "$root/server/build_summaries.sql" >/dev/null
  fi
}

month_start=$(date -d "$(date +%Y-%m-01) -1 month" +%Y-%m-01)
month_end=$(date -d "$month_start +1 month -1 day" +%Y-%m-%d)
range="CallDateTime BETWEEN '$month_start 00:00:00'::timestamp AND '$month_end 23:59:59'::timestamp"
year_range="CallDateTime BETWEEN '$(date -d "$month_start -12 month" +%Y-%m-01) 00:00:00'::timestamp AND '$month_end 23:59:59'::timestamp"

# The statements as the program sends them, with the month's range.
declare -A script
script[overview]="DROP TABLE IF EXISTS pg_temp.w;
CREATE TEMP TABLE w AS SELECT CallDateTime, Extension, ExtensionName, CallType, Duration, CallCost, CallCost_VAT FROM TelephoneCalls WHERE $range;
SELECT Extension, ExtensionName, COUNT(*) FILTER (WHERE CallType IN ('O','OT')), COUNT(*) FILTER (WHERE CallType IN ('I','IT')), COUNT(*) FILTER (WHERE CallType = 'U'), COUNT(Extension), SUM(Duration), SUM(CallCost), SUM(CallCost_VAT) FROM w GROUP BY Extension, ExtensionName ORDER BY Extension;"
script[detailed]="DROP TABLE IF EXISTS pg_temp.w;
CREATE TEMP TABLE w AS SELECT TelephoneCallID, CallDateTime, Duration, CallType, Extension, ExtensionName, NumberOut, AreaName, CallCost, CallCost_VAT, DestinationName FROM TelephoneCalls WHERE $range AND (CallCost >= 0.00 AND Duration >= 0) AND CallType = ANY('{I,IT,O,OT,U}');
SELECT CallDateTime, CallType, Extension, ExtensionName, NumberOut, AreaName, Duration, CallCost, CallCost_VAT, DestinationName FROM w ORDER BY Extension, CallDateTime, TelephoneCallID;"
script[chart]="SELECT Extension, ExtensionName, COUNT(*) FILTER (WHERE CallType IN ('O','OT')) AS OutBound, COUNT(*) FILTER (WHERE CallType IN ('I','IT')) AS InBound, COUNT(*) FILTER (WHERE CallType = 'U') AS Unanswered, COUNT(*) AS Calls FROM TelephoneCalls WHERE $range GROUP BY Extension, ExtensionName ORDER BY Extension, ExtensionName;"
script[live]="SELECT * FROM (SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT 30) AS Livedata ORDER BY CallDateTime, TelephoneCallID;"
names="overview detailed chart live"

# time_script DB NAME: median over the runs of the script's summed statement
# times, all runs in one session.
time_script() {
  local db=$1 sql=${script[$2]} k
  k=$(printf '%s\n' "$sql" | grep -c ';')
  { echo 'SET client_min_messages = warning;'; echo '\timing on'; for _ in $(seq "$runs"); do printf '%s\n' "$sql"; done; } |
    q -d "$db" -o /dev/null |
    awk -v k="$k" '/^Time:/ {s += $2; n++; if (n % k == 0) {print s; s = 0}}' | median
}
declare -A ms
measure() {  # measure LABEL DB
  for name in $names; do ms[$1,$name]=$(time_script "$2" "$name"); done
  live_prepared "$1" "$2"
}

# Live refresh, prepared (begin)
# The live refresh as the live grid sends it: a prepared statement with one
# generic plan, so no run plans over the month tables again. Beside it, in one
# open session each, medians of BENCH_PART_LIVE_RUNS runs: through psql the
# plain statement, and the statement PREPAREd once and EXECUTEd with the
# server's own plan choice (auto: it keeps planning for each run's LIMIT) and
# with the generic plan, not compiled, as the program runs it (the floor of
# its prepared path: a generic plan is costed for a tenth of the table and
# would pass jit_above_cost on a large one); through
# the program's session (bench_live_statement) the plain statement and the
# prepared one. Then the generic plan itself (EXPLAIN ANALYZE EXECUTE, third
# run) on the partitioned tables: it should stop early in a Merge Append,
# taking one row from each older month.
live_build=${KALVO_BUILD_DIR:-$root/build}
live_runs=${BENCH_PART_LIVE_RUNS:-200}
cmake --build "$live_build" --target bench_live_statement >/dev/null
live_prepare="PREPARE live(bigint) AS ${script[live]/LIMIT 30/LIMIT \$1::bigint}"
# Every refresh after the first reads from the grid's oldest call on.
live_since=${script[live]/LIMIT 30/LIMIT \$1::bigint}
live_since_prepare="PREPARE live_since(bigint, timestamp) AS ${live_since/FROM TelephoneCalls ORDER BY/FROM TelephoneCalls WHERE CallDateTime >= \$2 ORDER BY}"
declare -A lp live_mode
live_mode[auto]="SET plan_cache_mode = auto;"
live_mode[generic]="SET plan_cache_mode = force_generic_plan; SET jit = off;"
live_prepared() {  # live_prepared LABEL DB
  local mode out
  lp[$1,plain]=$({ echo '\timing on'; for _ in $(seq "$live_runs"); do echo "${script[live]}"; done; } |
    q -d "$2" -o /dev/null | awk '/^Time:/ {print $2}' | median)
  for mode in auto generic; do
    lp[$1,$mode]=$({ echo "${live_mode[$mode]}"; echo "$live_prepare"; echo '\timing on'
      for _ in $(seq "$live_runs"); do echo 'EXECUTE live(30);'; done; } |
      q -d "$2" -o /dev/null | awk '/^Time:/ {print $2}' | median)
  done
  local oldest
  oldest=$(q -d "$2" -At -c "SELECT min(CallDateTime) FROM (SELECT CallDateTime FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT 30) s")
  lp[$1,since]=$({ echo "${live_mode[generic]}"; echo "$live_since_prepare"; echo '\timing on'
    for _ in $(seq "$live_runs"); do echo "EXECUTE live_since(30, '$oldest');"; done; } |
    q -d "$2" -o /dev/null | awk '/^Time:/ {print $2}' | median)
  out=$("$live_build/bin/bench_live_statement" "$port" "$2" kalvo_bench "$live_runs" 30)
  read -r "lp[$1,ours_plain]" "lp[$1,ours_prepared]" "lp[$1,ours_since]" <<<"$out"
}
live_prepared_plan() {  # live_prepared_plan DB
  local plan
  plan=$({ echo "${live_mode[generic]}"; echo "$live_prepare"
    for _ in 1 2 3; do echo 'EXPLAIN (ANALYZE, COSTS OFF) EXECUTE live(30);'; done
    echo "SELECT 'prepared: ' || generic_plans || ' generic, ' || custom_plans || ' custom plans' FROM pg_prepared_statements WHERE name = 'live';"
  } | q -d "$1" -At | awk 'e >= 2; /Execution Time/ {e++}')
  printf '  %s: %s, %s; %s month scans, %s Seq Scans; rows read by month: %s; %s\n' "$1" \
    "$(grep -q 'Merge Append' <<<"$plan" && echo 'Merge Append' || echo 'no Merge Append')" \
    "$(grep -q '^JIT:' <<<"$plan" && echo 'compiled (JIT)' || echo 'no JIT')" \
    "$(grep -c 'Index Scan Backward' <<<"$plan")" "$(grep -c 'Seq Scan' <<<"$plan")" \
    "$(grep -oE 'on telephonecalls_[0-9a-z]+ [a-z0-9_]+ \(actual time=[0-9.]+ rows=[0-9]+' <<<"$plan" |
      sed -E 's/on telephonecalls_([0-9a-z]+) .* rows=([0-9]+)/\1:\2/' | paste -sd' ' -)" \
    "$(grep -E 'Planning|Execution|^prepared:' <<<"$plan" | paste -sd';' - | sed 's/;/; /g')"
}
live_prepared_report() {
  local label
  printf '\nlive refresh, prepared (medians of %s runs, ms; x: ratio to the one-month plain table)\n' "$live_runs"
  printf '%-18s %18s %18s %18s %18s %18s %18s %18s %8s\n' table "psql plain" "psql EXECUTE auto" \
    "psql EXECUTE gen." "ours plain" "ours prepared" "psql since gen." "ours since" "ours/gen."
  for label in month_plain month_partitioned big_plain big_partitioned; do
    local row="" col
    for col in plain auto generic ours_plain ours_prepared since ours_since; do
      row+=$(awk -v a="${lp[$label,$col]}" -v b="${lp[month_plain,$col]}" \
        'BEGIN {printf "%18s", sprintf("%.3f (x%.2f)", a, (b > 0) ? a / b : 0)}')" "
    done
    printf '%-18s %s%8s\n' "$label" "$row" "$(awk -v a="${lp[$label,ours_prepared]}" \
      -v b="${lp[$label,generic]}" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')"
  done
  echo "generic plan of the prepared live refresh (EXPLAIN ANALYZE EXECUTE, third run):"
  live_prepared_plan month_partitioned
  live_prepared_plan big
}
# Live refresh, prepared (end)

# Filtered statements: the first read of the Top and Detailed scripts with a
# check list of a few keys, over the month and over 13 months.
explain_filters() {  # explain_filters DB LABEL
  local db=$1 exts deps pins accs
  exts=$(q -d "$db" -At -c "SELECT '{' || string_agg(Number, ',') || '}' FROM (SELECT Number FROM Extensions WHERE Unknown_Ext = 0 ORDER BY Number LIMIT 5 OFFSET 40) e")
  deps=$(q -d "$db" -At -c "SELECT '{' || string_agg(DepartmentID, ',') || '}' FROM (SELECT DepartmentID FROM Departments WHERE Order_index <> 0 ORDER BY Order_index LIMIT 3 OFFSET 2) d")
  pins=$(q -d "$db" -At -c "SELECT '{' || string_agg(Number, ',') || '}' FROM (SELECT Number FROM PinNumbers WHERE Unknown_PinNumber = 0 ORDER BY Number LIMIT 3) p")
  accs=$(q -d "$db" -At -c "SELECT '{' || string_agg(Code, ',') || '}' FROM (SELECT Code FROM AccountCode WHERE Unknown_AccCode = 0 ORDER BY Code LIMIT 3) a")
  local -a stmts=(
    "ExtTop 5 ext, month|SELECT Extension, ExtensionName, COALESCE(NumberOut, '') AS NumberOut, DestinationName, CallType, CallCost FROM TelephoneCalls WHERE $range AND (Extension = ANY('$exts'::text[]))"
    "ExtTop 5 ext, 13 months|SELECT Extension, ExtensionName, COALESCE(NumberOut, '') AS NumberOut, DestinationName, CallType, CallCost FROM TelephoneCalls WHERE $year_range AND (Extension = ANY('$exts'::text[]))"
    "DepDetailed 3 dep, month|SELECT TelephoneCallID, CallDateTime, Duration, CallType, DepartmentID, Extension, NumberOut, CallCost FROM TelephoneCalls WHERE $range AND (DepartmentID = ANY('$deps'::text[]))"
    "DepDetailed 3 dep, 13 months|SELECT TelephoneCallID, CallDateTime, Duration, CallType, DepartmentID, Extension, NumberOut, CallCost FROM TelephoneCalls WHERE $year_range AND (DepartmentID = ANY('$deps'::text[]))"
    "PinTop 3 PINs, 13 months|SELECT PinCode, PinName, NumberOut, CallType, CallCost FROM TelephoneCalls WHERE $year_range AND (PinCode = ANY('$pins'::text[]))"
    "AccDetailed 3 codes, 13 months|SELECT AccountCode, CallDateTime, NumberOut, CallCost FROM TelephoneCalls WHERE $year_range AND (AccountCode = ANY('$accs'::text[]))"
  )
  for entry in "${stmts[@]}"; do
    local label=${entry%%|*} sql=${entry#*|} plan t
    q -d "$db" -At -c "$sql" >/dev/null  # warm
    plan=$(q -d "$db" -At -c "EXPLAIN (ANALYZE, BUFFERS) $sql")
    t=$(printf '%s\n' "$plan" | awk '/Execution Time/ {print $3}')
    printf '  %-8s %-32s %10s ms  %s\n' "$2" "$label" "$t" \
      "$(printf '%s\n' "$plan" | grep -oE '(Parallel )?(Seq Scan|Bitmap Index Scan|Index Scan|Index Only Scan)( Backward)? (using [a-z0-9_]+ )?on [a-z0-9_]+' | sed -E 's/ on telephonecalls[a-z0-9_]*//; s/telephonecalls_([0-9]{6}|default)_/(month)_/' | sort | uniq -c | awk '{c=$1; $1=""; printf "%s%s x%s", sep, substr($0,2), c; sep="; "}')"
  done
}

echo "Partition benchmark: 13-month table of $calls calls, month $month_start..$month_end, $runs runs"

# Inserts, both layouts: the demo generator's bulk path and the live feed's
# single-row path, the layouts taking turns so a busy machine weighs on both
# alike; medians of BENCH_PART_INSERT_RUNS turns.
insert_runs=${BENCH_PART_INSERT_RUNS:-3}
declare -A bulk single
for turn in $(seq "$insert_runs"); do
  for layout in plain partitioned; do
    db="ins_$layout"
    new_db "$db" "$layout"
    t0=$(now_ms); q -d "$db" -v calls="$insert_calls" -f "$root/server/demo_data.sql" >/dev/null 2>&1; t1=$(now_ms)
    q -d "$db" -f "$root/server/demo_feed.sql" >/dev/null
    t2=$(now_ms); for _ in $(seq "$feed_calls"); do echo "SELECT demo_feed_call();"; done | q -d "$db" -o /dev/null; t3=$(now_ms)
    bulk[$layout]+="$(( insert_calls * 1000 / (t1 - t0 + 1) )) "
    single[$layout]+="$(( feed_calls * 1000 / (t3 - t2 + 1) )) "
    q -d postgres -c "DROP DATABASE $db"
  done
done
printf '\n%-12s %16s %16s   (medians of %s; %s bulk, %s single-row calls)\n' layout "bulk c/s" "single-row c/s" \
  "$insert_runs" "$insert_calls" "$feed_calls"
for layout in plain partitioned; do
  printf '%-12s %16s %16s\n' "$layout" "$(tr ' ' '\n' <<<"${bulk[$layout]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${single[$layout]}" | grep . | median)"
done

# The 13-month table in the plain layout, and the month alone in both.
new_db big plain
t0=$(now_ms); q -d big -v calls="$calls" -f "$root/server/demo_data.sql" >/dev/null 2>&1; t1=$(now_ms)
month_calls=$(q -d big -At -c "SELECT count(*) FROM TelephoneCalls WHERE $range")
echo "loaded $calls calls in $(( (t1 - t0) / 1000 )) s; $month_calls in the month"
for layout in plain partitioned; do
  new_db "month_$layout" "$layout"
  q -d big -c "\\copy (SELECT * FROM TelephoneCalls WHERE $range) TO STDOUT" |
    q -d "month_$layout" -c "ALTER TABLE TelephoneCalls DISABLE TRIGGER USER" \
      -c "\\copy TelephoneCalls FROM STDIN" -c "ALTER TABLE TelephoneCalls ENABLE TRIGGER USER"
  # The month's calls waited in the default partition; the maintenance
  # function moves them into their month's table, as on a site.
  if [ "$layout" = partitioned ]; then
    t0=$(now_ms); q -d "month_$layout" -At -c "SELECT TelephoneCalls_Make_Partitions()" >/dev/null; t1=$(now_ms)
    echo "moving $month_calls calls out of the default partition: $(( t1 - t0 )) ms"
  fi
  q -d "month_$layout" -c "VACUUM ANALYZE TelephoneCalls"
done

measure month_plain month_plain
measure month_partitioned month_partitioned
q -d big -c "VACUUM ANALYZE TelephoneCalls"
measure big_plain big
echo
echo "Filtered statements (EXPLAIN ANALYZE, second run), 13-month table:"
explain_filters big plain
t0=$(now_ms); "$root/server/partition_calls.sh" -h 127.0.0.1 -p "$port" -U kalvo_bench -d big >/dev/null; t1=$(now_ms)
q -d big -c "VACUUM ANALYZE TelephoneCalls"
explain_filters big part
measure big_partitioned big
for db in month_partitioned big; do
  # the third of three in one session: the catalogue is cached, as in the program
  echo "live refresh, $db: $(for _ in 1 2 3; do echo "EXPLAIN (ANALYZE, SUMMARY) ${script[live]}"; done |
    q -d "$db" -At | grep -E 'Planning|Execution' | tail -n 2 | paste -sd' ' -)"
done
echo "conversion of $calls calls (server/partition_calls.sh): $(( (t1 - t0) / 1000 )) s"

live_prepared_report
printf '\n%-10s %-12s %14s %14s %8s\n' statement layout "month only ms" "13 months ms" ratio
for name in $names; do
  for layout in plain partitioned; do
    a=${ms[month_$layout,$name]} b=${ms[big_$layout,$name]}
    printf '%-10s %-12s %14s %14s %8s\n' "$name" "$layout" "$a" "$b" \
      "$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", (a > 0) ? b / a : 0}')"
  done
done
