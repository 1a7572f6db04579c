#!/usr/bin/env bash
# address_tool's answers before any window, with no display: --help, a bad
# argument, and a start that has no display to show the window on. Each ends
# at once with its usage on standard output or one line on standard error,
# never with Qt's abort.   check_address_tool_start.sh PROGRAM
set -euo pipefail
program=$1
tmp=$(mktemp -d "${KALVO_TEST_WORKDIR:-/tmp}/address-start.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# case STATUS OUT(usage|empty) ERR(empty|line:TEXT) ENV... -- ARGS...
check() {
  local want_status=$1 want_out=$2 want_err=$3 env_args=() status=0
  shift 3
  while [ "$1" != -- ]; do env_args+=("$1"); shift; done
  shift
  local what="address_tool $* (${env_args[*]:-no display})"
  timeout 20 env -i PATH="$PATH" HOME="$tmp" LANG=C.UTF-8 "${env_args[@]}" "$program" "$@" \
    >"$tmp/out" 2>"$tmp/err" || status=$?
  [ "$status" = "$want_status" ] || fail "$what: exit $status, not $want_status: $(cat "$tmp/err")"
  case "$want_out" in
    usage) head -n 1 "$tmp/out" | grep -q '^Usage: address_tool' || fail "$what: no usage on standard output" ;;
    empty) [ ! -s "$tmp/out" ] || fail "$what: wrote to standard output: $(cat "$tmp/out")" ;;
  esac
  case "$want_err" in
    empty) [ ! -s "$tmp/err" ] || fail "$what: wrote to standard error: $(cat "$tmp/err")" ;;
    line:*)
      [ "$(wc -l <"$tmp/err")" = 1 ] || fail "$what: not one line on standard error: $(cat "$tmp/err")"
      grep -q "^address_tool: .*${want_err#line:}" "$tmp/err" || fail "$what: standard error says: $(cat "$tmp/err")"
      ;;
  esac
}

check 0 usage empty -- --help
check 0 usage empty -- -h
check 0 usage empty DISPLAY=:0 -- --help
check 1 empty 'line:unknown argument "--bogus"' -- --bogus
check 1 empty 'line:unknown argument "server"' -- server --help
check 1 empty 'line:no display' --
check 1 empty 'line:no display' DISPLAY= WAYLAND_DISPLAY= --
check 1 empty 'line:no display' QT_QPA_PLATFORM=xcb --
check 1 empty 'line:no display' QT_QPA_PLATFORM=wayland DISPLAY=:0 --

[ "$failures" -eq 0 ] || exit 1
echo "address_tool: --help, bad arguments and a start without a display answered without Qt"
