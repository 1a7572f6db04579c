#!/usr/bin/env bash
# The report definitions stay free of widgets and of the windows: every file of
# remote_client/report_definitions includes only Qt's core value types, the
# standard library, the database layer, the call summaries and its own headers.
#   check_report_definitions.sh SOURCE_DIR
set -euo pipefail
folder=$1/remote_client/report_definitions
allowed='^#include (<(QDate|QDateTime|QHash|QList|QSet|QString|QStringList)>|<[a-z_]+>|"platform/db/[a-z_]+\.h"|"remote_client/startup/Call_Summaries\.h"|"remote_client/report_definitions/[A-Za-z_]+\.h")$'
bad=""
for file in "$folder"/*.h "$folder"/*.cpp; do
  lines=$(grep '^#include' "$file" | grep -Ev "$allowed" || true)
  [ -z "$lines" ] || bad+="$(basename "$file"): $lines"$'\n'
done
if [ -n "$bad" ]; then
  echo "the report definitions include what they may not (widgets, windows, other folders):" >&2
  printf %s "$bad" >&2
  exit 1
fi
