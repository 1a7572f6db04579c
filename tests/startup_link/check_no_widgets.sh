#!/usr/bin/env bash
# The start-up layer needs no widgets: PROGRAM, built on the start-up library
# alone, runs and loads no Qt Widgets library.
#   check_no_widgets.sh PROGRAM
set -euo pipefail
program=$1
if ldd "$program" | grep -q 'libQt6Widgets'; then
  echo "$program loads Qt Widgets:" >&2
  ldd "$program" | grep 'libQt6Widgets' >&2
  exit 1
fi
QT_QPA_PLATFORM=offscreen "$program"
