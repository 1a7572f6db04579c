#!/usr/bin/env bash
# Who may include whom: every project include of every source file follows the
# house arrows
#   feature folders -> main (its service interfaces) -> startup -> platform
#   address_tool -> platform
# A feature folder (live, dashboards, reference, budgets, report_windows, mail)
# includes its own files, startup, the report definitions, main's service
# interfaces and the live grid's interface, never another feature folder's
# files or a main window class. Only the program's own files beside the
# folders (remote_client/*.cpp) see everything. The bills' import (bills/)
# sits beside the report definitions: widget-free, on startup and platform,
# used by the reference windows and the runner.
#   check_folder_includes.sh SOURCE_DIR
set -euo pipefail
root=$1
main_interfaces='main/(Modal_Windows|DashboardPanels|MainServices|InitApplication|Show_Report_Preview)\.h'
features='live dashboards reference budgets report_windows mail'
bad=""

# check FOLDER ALLOWED-REGEX: the project includes of FOLDER's files that do
# not match ALLOWED-REGEX are faults.
check() {
  local folder=$1 allowed=$2 file lines
  for file in $(find "$root/$folder" -name '*.h' -o -name '*.cpp'); do
    lines=$(grep -E '^#include "(platform|remote_client|address_tool)/' "$file" |
      grep -Ev "^#include \"($allowed)\"$" || true)
    [ -z "$lines" ] || bad+="${file#"$root"/}: $lines"$'\n'
  done
}

for feature in $features; do
  own="remote_client/$feature/[A-Za-z_]+\.h"
  live="remote_client/live/Live_Grid\.h"
  check "remote_client/$feature" \
    "platform/[a-z_]+/[a-z_]+\.h|$own|remote_client/startup/[A-Za-z_]+\.h|remote_client/report_definitions/[A-Za-z_]+\.h|remote_client/bills/[A-Za-z_]+\.h|remote_client/$main_interfaces|$live"
done
check remote_client/main "platform/[a-z_]+/[a-z_]+\.h|remote_client/main/[A-Za-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check remote_client/report_definitions "platform/[a-z_]+/[a-z_]+\.h|remote_client/report_definitions/[A-Za-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check remote_client/bills "platform/[a-z_]+/[a-z_]+\.h|remote_client/bills/[A-Za-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check remote_client/startup "platform/[a-z_]+/[a-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check platform "platform/[a-z_]+/[a-z_]+\.h"
check address_tool "platform/[a-z_]+/[a-z_]+\.h|address_tool/[A-Za-z_]+\.h"

if [ -n "$bad" ]; then
  echo "includes against the house arrows (feature -> main services -> startup -> platform):" >&2
  printf %s "$bad" >&2
  exit 1
fi
