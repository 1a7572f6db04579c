#!/usr/bin/env bash
# Who may include whom: every project include of every source file follows the
# house arrows
#   feature folders -> live_grid -> startup -> platform
#   feature folders -> main (its service interfaces) -> startup -> platform
#   feature folders -> report_definitions -> startup -> platform
#   address_tool -> platform
# A feature folder (live, dashboards, reference, budgets, report_windows, mail)
# includes its own files, startup, the report definitions, main's service
# interfaces and the shared live call grid (live_grid), never another feature
# folder's files or a main window class. Only the program's own files beside
# the folders (remote_client/*.cpp) see everything. The bills' import (bills/)
# sits beside the report definitions: widget-free, on startup and platform,
# used by the reference windows and the runner.
# The report run path (Report_Run, and the runner that calls it) makes no
# window: nothing it includes, directly or through other headers, reaches the
# preview window's header.
#   check_folder_includes.sh SOURCE_DIR
set -euo pipefail
root=$1
main_interfaces='main/(Modal_Windows|DashboardPanels|MainServices|Init_Application|Show_Report_Preview)\.h'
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
  check "remote_client/$feature" \
    "platform/[a-z_]+/[a-z_]+\.h|$own|remote_client/startup/[A-Za-z_]+\.h|remote_client/report_definitions/[A-Za-z_]+\.h|remote_client/bills/[A-Za-z_]+\.h|remote_client/$main_interfaces|remote_client/live_grid/[A-Za-z_]+\.h"
done
check remote_client/live_grid "platform/[a-z_]+/[a-z_]+\.h|remote_client/live_grid/[A-Za-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check remote_client/main "platform/[a-z_]+/[a-z_]+\.h|remote_client/main/[A-Za-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check remote_client/report_definitions "platform/[a-z_]+/[a-z_]+\.h|remote_client/report_definitions/[A-Za-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check remote_client/bills "platform/[a-z_]+/[a-z_]+\.h|remote_client/bills/[A-Za-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check remote_client/startup "platform/[a-z_]+/[a-z_]+\.h|remote_client/startup/[A-Za-z_]+\.h"
check platform "platform/[a-z_]+/[a-z_]+\.h"
check address_tool "platform/[a-z_]+/[a-z_]+\.h|address_tool/[A-Za-z_]+\.h"

# reaches FILE TARGET: the chain of project includes from FILE to TARGET
# ("a <- b <- FILE"), or nothing when TARGET is not among them.
reaches() {
  local target=$2 file next
  local -A from=(["$1"]=)
  local todo=("$1")
  while [ ${#todo[@]} -gt 0 ]; do
    file=${todo[-1]}
    unset 'todo[-1]'
    [ -f "$root/$file" ] || continue
    for next in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$root/$file"); do
      [ -n "${from[$next]+set}" ] && continue
      from[$next]=$file
      todo+=("$next")
    done
  done
  [ -n "${from[$target]+set}" ] || return 0
  local chain=$target
  file=$target
  while [ -n "${from[$file]}" ]; do
    file=${from[$file]}
    chain+=" <- $file"
  done
  echo "$chain"
}

for file in remote_client/report_windows/Report_Run.h remote_client/report_windows/Report_Run.cpp \
  remote_client/report_windows/Report_Runner.h remote_client/report_windows/Report_Runner.cpp; do
  chain=$(reaches "$file" platform/report/preview_dialog.h)
  [ -z "$chain" ] || bad+="$file reaches the preview window: $chain"$'\n'
done

if [ -n "$bad" ]; then
  echo "includes against the house arrows (feature -> live_grid, main services, report definitions -> startup -> platform):" >&2
  printf %s "$bad" >&2
  exit 1
fi
