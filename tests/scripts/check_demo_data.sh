#!/usr/bin/env bash
# Loads the demo data into a fresh database of the test server and checks
# its invariants (call types, routes, display texts, names, passwords).
set -euo pipefail
source_dir=$1
calls=${2:-20000}
db="t_demo_$$_$RANDOM"
conn=(-X -q -v ON_ERROR_STOP=1 -h "$KALVO_TEST_PGHOST" -p "$KALVO_TEST_PGPORT" -U "$KALVO_TEST_PGUSER")
psql "${conn[@]}" -d postgres -c "CREATE DATABASE $db TEMPLATE $KALVO_TEST_TEMPLATE"
trap 'psql "${conn[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true' EXIT
psql "${conn[@]}" -d "$db" -v calls="$calls" -f "$source_dir/server/demo_data.sql" >/dev/null
psql "${conn[@]}" -d "$db" -v calls="$calls" -f "$source_dir/server/check_demo_data.sql"
