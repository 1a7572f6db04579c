#!/usr/bin/env bash
# Runs a test program on a private X server (Xvfb, on a free display number)
# under a window manager (openbox), so that window titles are read back as a
# desktop shows them.   run_under_x.sh PROGRAM [ARGUMENTS...]
# Missing tools fail the run: scripts/install-deps installs them.
set -euo pipefail

for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run_under_x: '$tool' is not installed (scripts/install-deps installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-x.XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Fonts: a fontconfig configuration of this run's own, naming only the fonts
# scripts/install-deps brings (the machine's aliases kept), with its cache in
# this run's folder. The window manager and the programs then never wait for
# a scan of whatever else the machine has, which a missing or stale system
# cache (fonts that came as recommended extras) makes in every fresh home.
mkdir -p "$work/fontcache"
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/liberation2</dir>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$work/fontcache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF
export FONTCONFIG_FILE="$work/fonts.conf"

# -displayfd: the server picks a free display and writes its number once it
# accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 400); do
  # The number is complete once its line ends.
  [ "$(wc -l <"$work/display")" -ge 1 ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "run_under_x: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "run_under_x: Xvfb gave no display number" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

# The window manager, with a home of its own so no desktop settings leak in.
# On a loaded machine the new server may not take its first client at once:
# a window manager that could not open the display is started again.
mkdir -p "$work/home"
for attempt in 1 2 3; do
  HOME="$work/home" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break 2
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$wm_pid" 2>/dev/null; then break; fi
  wm_pid=""
  if [ "$attempt" = 3 ]; then
    echo "run_under_x: openbox did not start:" >&2
    cat "$work/openbox.log" >&2
    exit 1
  fi
  sleep 0.5
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "run_under_x: openbox did not take over the display" >&2
  exit 1
fi

HOME="$work/home" QT_QPA_PLATFORM=xcb "$@"
