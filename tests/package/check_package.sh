#!/usr/bin/env bash
# The Debian package scripts/test makes with cpack: what it holds, and the
# report runner of an unpacked copy (the installed layout: templates in
# usr/share/kalvo-remote, settings in the user's configuration folder) run
# against the test server, without a display.
# The README's cron lines run the same way, the build's with the built program.
#   check_package.sh PACKAGE_FOLDER SOURCE_DIR PORT_REDIRECT_LIBRARY BUILT_REMOTE_CLIENT
set -euo pipefail
folder=$1
source_dir=$2
shim=$3
built_program=$4
fail() {
  echo "package_check: $*" >&2
  exit 1
}
deb=$(find "$folder" -maxdepth 1 -name 'kalvo-remote_*.deb' 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  echo "SKIPPED: no package in $folder (scripts/test makes it with cpack)" >&2
  exit 77
fi

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(
  ./usr/bin/remote_client ./usr/bin/address_tool
  ./usr/share/applications/kalvo-remote.desktop ./usr/share/applications/kalvo-address-tool.desktop
  ./usr/share/icons/hicolor/scalable/apps/kalvo-remote.svg
  ./usr/share/icons/hicolor/scalable/apps/kalvo-address-tool.svg
  ./usr/share/doc/kalvo-remote/copyright ./usr/share/doc/kalvo-remote/README.md
  ./usr/share/doc/kalvo-remote/server/schema.sql ./usr/share/doc/kalvo-remote/server/roles.sql
  ./usr/share/doc/kalvo-remote/server/alerts.sql ./usr/share/doc/kalvo-remote/server/bills.sql
  ./usr/share/doc/kalvo-remote/server/live_notify.sql
  ./usr/share/doc/kalvo-remote/server/demo_data.sql ./usr/share/doc/kalvo-remote/server/demo_feed.sql
  ./usr/share/doc/kalvo-remote/server/build_summaries.sql ./usr/share/doc/kalvo-remote/server/partition_calls.sh
  ./usr/share/doc/kalvo-remote/server/seal_logs.sql
  ./usr/lib/systemd/user/kalvo-alert-watcher.service
  ./usr/lib/kalvo-remote/libkalvo_smtp.so ./usr/lib/kalvo-remote/libkalvo_xlsx.so
  ./usr/lib/kalvo-remote/libkalvo_charts.so ./usr/lib/kalvo-remote/libkalvo_print.so
)
for t in "$source_dir"/reports/*.fr3; do
  expected+=("./usr/share/kalvo-remote/reports/$(basename "$t")")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$contents" || fail "$f is not in the package"
done
grep -q ' Depends: .*libpq5' < <(dpkg-deb -I "$deb") || fail "the package does not depend on libpq5"
# The libraries only the modules use are still the package's dependencies.
for lib in libcurl4 libxlsxwriter libqt6charts6 libqt6printsupport6; do
  grep -q " Depends: .*$lib" < <(dpkg-deb -I "$deb") || fail "the package does not depend on $lib"
done
# The description: a summary line, then the long text in lines of at most 80
# columns, nothing of the build's own notation (a ";" where a CMake list was
# joined) in it.
description=$(dpkg-deb -f "$deb" Description)
long=$(tail -n +2 <<<"$description")
[ -n "$(head -n 1 <<<"$description")" ] || fail "the package's description has no summary"
[ "$(wc -l <<<"$long")" -ge 2 ] || fail "the package's long description is missing: $description"
! grep -q ';' <<<"$description" || fail "the package's description holds a \";\": $description"
! grep -q '.\{81\}' <<<"$long" || fail "the package's description has lines over 80 columns: $description"

tmp=$(mktemp -d "${KALVO_TEST_WORKDIR:-/tmp}/package.XXXXXX")
export PGHOST=$KALVO_TEST_PGHOST PGPORT=$KALVO_TEST_PGPORT PGUSER=$KALVO_TEST_PGUSER
cleanup() {
  psql -X -q -d postgres -c 'DROP DATABASE IF EXISTS "Kalvo" WITH (FORCE)' >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$tmp/root"
program="$tmp/root/usr/bin/remote_client"
for f in kalvo-remote kalvo-address-tool; do
  exec_line=$(sed -n 's/^Exec=//p' "$tmp/root/usr/share/applications/$f.desktop")
  [ -x "$tmp/root/usr/bin/${exec_line%% *}" ] || fail "$f.desktop starts \"$exec_line\", which the package lacks"
  # What a desktop would complain of, hints included: a hint is an entry shown twice in the menu.
  complaints=$(desktop-file-validate "$tmp/root/usr/share/applications/$f.desktop" 2>&1) || true
  [ -z "$complaints" ] || fail "$f.desktop: $complaints"
done

# A user's run: a home of its own, no display, nothing of the build's environment.
home="$tmp/home"
settings="$home/.config/Tavik/Kalvo"
mkdir -p "$settings" "$tmp/out"
run=(env -i PATH="$PATH" HOME="$home" LANG=C.UTF-8)

help=$("${run[@]}" "$program" --help) || fail "remote_client --help failed"
grep -q '^  department-summary (TfrmReport_DepSummary)$' <<<"$help" || fail "--help lists no department-summary"

# The program's server is 127.0.0.1:16010, database "Kalvo": the test server's
# copy of the schema under that name, reached through the port redirection.
for attempt in $(seq 1 20); do
  psql -X -q -d postgres -c "CREATE DATABASE \"Kalvo\" TEMPLATE $KALVO_TEST_TEMPLATE" >/dev/null 2>&1 && break
  [ "$attempt" -lt 20 ] || fail "cannot make the database Kalvo"
  sleep 0.3
done
psql -X -q -v ON_ERROR_STOP=1 -d Kalvo <<'SQL' >/dev/null
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, DepartmentID, Department_Name,
                            Duration, CallCost, CallCost_VAT) VALUES
  ('2026-11-03 09:15', 'O', '2001', 'D1', 'Sales', 125, 3.40, 3.91),
  ('2026-11-04 10:00', 'O', '2002', 'D2', 'Stores', 60, 1.10, 1.27),
  ('2026-12-04 10:00', 'O', '2002', 'D3', 'Later Month', 60, 1.10, 1.27);
SQL
(
  umask 077
  grep ":$KALVO_TEST_WORKSTATION_USER:" "$PGPASSFILE" | head -n 1 |
    awk -F: -v OFS=: '{ $2 = "*"; $3 = "Kalvo"; print }' >"$settings/pgpass"
)
printf '[ServerEngine_nxWinsockTransport]\r\nIP_Address=127.0.0.1\r\n' >"$settings/server_info.kvx"
printf '[Session]\nUser_Name=%s\nPassFile=%s\n' "$KALVO_TEST_WORKSTATION_USER" "$settings/pgpass" >"$settings/workstation.kvx"
printf 'R\n15\n' >"$settings/mylocal.kvx"

status=0
"${run[@]}" LD_PRELOAD="$shim" KALVO_REDIRECT_FROM=16010 KALVO_REDIRECT_TO="$KALVO_TEST_PGPORT" \
  "$program" --report department-summary --from "2026-11-01 00:00" --to "2026-11-30 23:59" \
  --pdf "$tmp/out/dep.pdf" --csv "$tmp/out/dep.csv" --xlsx "$tmp/out/dep.xlsx" 2>"$tmp/err" || status=$?
[ "$status" -eq 0 ] || fail "the unpacked runner failed ($status): $(cat "$tmp/err")"
[ ! -s "$tmp/err" ] || fail "the unpacked runner wrote to standard error: $(cat "$tmp/err")"
text=$(pdftotext -layout "$tmp/out/dep.pdf" -)
for want in "Department Summary Report" "Sales" "Stores" "Date Range Between 2026-11-01 00:00 and 2026-11-30 23:59"; do
  grep -qF "$want" <<<"$text" || fail "the PDF lacks \"$want\""
done
! grep -qF "Later Month" <<<"$text" || fail "the PDF holds a call outside the range"
grep -qF "Stores" "$tmp/out/dep.csv" || fail "the CSV lacks the department Stores"
# The workbook comes from the spreadsheet module in the installed layout.
unzip -p "$tmp/out/dep.xlsx" xl/worksheets/sheet1.xml | grep -qF "Stores" || fail "the workbook lacks the department Stores"
# Without its modules the program says which one it lacks, in one line.
cp -r "$tmp/root" "$tmp/bare"
rm -r "$tmp/bare/usr/lib/kalvo-remote"
status=0
"${run[@]}" LD_PRELOAD="$shim" KALVO_REDIRECT_FROM=16010 KALVO_REDIRECT_TO="$KALVO_TEST_PGPORT" \
  "$tmp/bare/usr/bin/remote_client" --report department-summary --from "2026-11-01 00:00" --to "2026-11-30 23:59" \
  --xlsx "$tmp/out/bare.xlsx" 2>"$tmp/err" || status=$?
[ "$status" -eq 1 ] || fail "without its modules the runner ended with $status: $(cat "$tmp/err")"
[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q 'kalvo_xlsx' "$tmp/err" ||
  fail "without its modules the runner said: $(cat "$tmp/err")"
[ ! -e "$tmp/out/bare.xlsx" ] || fail "without its modules the runner left a workbook"
source=$(psql -X -At -d Kalvo -c "SELECT AuditSource FROM AuditTrails WHERE ItemID = 819")
[ "$source" = "Report_Runner: frmReport_DepSummary.ReportRun(...)" ] ||
  fail "the audit trail says \"$source\" of the run"
# The README's cron lines, run as cron runs them: the command after the five
# time fields, "\%" read as "%", through /bin/sh with cron's environment
# (HOME, LOGNAME, SHELL, PATH=/usr/bin:/bin). The package's line finds
# remote_client on that PATH, here the unpacked /usr/bin put in front; the
# build's line names the program in ~/kalvo/build/bin, here a copy of the
# build's with the settings files and templates the demo puts beside it.
mapfile -t cron_lines < <(grep -E '^30 6 1 \* \*  ' "$source_dir/README.md")
[ "${#cron_lines[@]}" -eq 2 ] || fail "the README has ${#cron_lines[@]} cron lines, not the package's and the build's"
clone_bin="$home/kalvo/build/bin"
mkdir -p "$clone_bin"
cp "$built_program" "$clone_bin/remote_client"
cp -r "$(dirname "$built_program")/modules" "$clone_bin/modules"
cp -r "$source_dir/reports" "$clone_bin/reports"
cp "$settings/server_info.kvx" "$settings/workstation.kvx" "$settings/mylocal.kvx" "$clone_bin/"
month=$(date -d 'last month' +%Y-%m)
for line in "${cron_lines[@]}"; do
  command=$(sed -E 's/^([^ ]+ +){5}//; s/\\%/%/g' <<<"$line")
  path=/usr/bin:/bin
  grep -q '/kalvo/build/bin/remote_client' <<<"$command" || path="$tmp/root/usr/bin:$path"
  rm -rf "$home/reports"
  status=0
  env -i HOME="$home" LOGNAME="$(id -un)" SHELL=/bin/sh PATH="$path" LANG=C.UTF-8 \
    LD_PRELOAD="$shim" KALVO_REDIRECT_FROM=16010 KALVO_REDIRECT_TO="$KALVO_TEST_PGPORT" \
    /bin/sh -c "$command" >"$tmp/cron.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the README's cron line failed ($status): $line: $(cat "$tmp/cron.out")"
  pdf="$home/reports/departments-$month.pdf"
  [ -s "$pdf" ] || fail "the README's cron line wrote no $pdf: $line"
  pdftotext "$pdf" - | grep -qF "Department Summary Report" || fail "$pdf is not the department summary"
done

echo "package_check: $(basename "$deb") holds ${#expected[@]} checked files; its runner and the README's cron lines wrote the report"
