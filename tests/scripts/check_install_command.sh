#!/usr/bin/env bash
# scripts/install-deps on a machine that lacks every package: root, a user
# who may sudo without a password, and a user who is only told a command
# (with sudo, and with su where there is no sudo). The told command, run as
# printed, must do exactly what root's run does: the same apt-get calls with
# the same arguments and environment.
#   check_install_command.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d "${KALVO_TEST_WORKDIR:-/tmp}/install-command.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# A machine of stand-ins: nothing installed, apt-get notes its calls, id says
# who we are, sudo and su run the command they are given.
bin="$tmp/bin"
mkdir -p "$bin"
for tool in bash sh grep cat env true; do ln -s "$(type -P "$tool")" "$bin/$tool"; done
cat >"$bin/dpkg-query" <<'SH'
#!/bin/sh
exit 1
SH
cat >"$bin/apt-get" <<'SH'
#!/bin/sh
echo "DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} apt-get $*" >>"$APT_LOG"
SH
cat >"$bin/id" <<'SH'
#!/bin/sh
[ "$1" = -u ] && { echo "$FAKE_UID"; exit 0; }
echo nobody
SH
cat >"$tmp/sudo" <<'SH'
#!/bin/sh
if [ "$1" = -n ]; then
  shift
  [ "$SUDO_NOPASSWD" = 1 ] || exit 1
fi
exec env -u DEBIAN_FRONTEND "$@"
SH
cat >"$tmp/su" <<'SH'
#!/bin/sh
[ "$1" = -c ] || exit 2
exec env -u DEBIAN_FRONTEND sh -c "$2"
SH
chmod 755 "$bin/dpkg-query" "$bin/apt-get" "$bin/id" "$tmp/sudo" "$tmp/su"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# run NAME UID [sudo|su] [NOPASSWD]: install-deps on the stand-in machine;
# its standard error lands in $tmp/NAME.err, apt-get's calls in $tmp/NAME.apt.
run() {
  local name=$1 uid=$2 with=${3:-} nopasswd=${4:-0} status=0
  rm -f "$bin/sudo" "$bin/su"
  [ -z "$with" ] || ln -s "$tmp/$with" "$bin/$with"
  : >"$tmp/$name.apt"
  env -i PATH="$bin" APT_LOG="$tmp/$name.apt" FAKE_UID="$uid" SUDO_NOPASSWD="$nopasswd" \
    bash "$source_dir/scripts/install-deps" >"$tmp/$name.out" 2>"$tmp/$name.err" || status=$?
  return "$status"
}
# told NAME: runs the command NAME's run printed, as printed.
told() {
  local name=$1 command
  command=$(sed -n '/^Install them with/{n;s/^  //;p}' "$tmp/$name.err")
  [ -n "$command" ] || { fail "$name: no command printed: $(cat "$tmp/$name.err")"; return; }
  : >"$tmp/$name.apt"
  env -i PATH="$bin" APT_LOG="$tmp/$name.apt" sh -c "$command" || fail "$name: the printed command failed: $command"
}

run root 0 || fail "root's run failed: $(cat "$tmp/root.err")"
mapfile -t packages < <(bash "$source_dir/scripts/install-deps" --list)
expected="DEBIAN_FRONTEND= apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ${packages[*]}"
[ "$(cat "$tmp/root.apt")" = "$expected" ] ||
  fail "root ran: $(cat "$tmp/root.apt"); expected: $expected"

run sudo-nopasswd 1000 sudo 1 || fail "the run with sudo without a password failed: $(cat "$tmp/sudo-nopasswd.err")"
[ "$(cat "$tmp/sudo-nopasswd.apt")" = "$expected" ] || fail "through sudo ran: $(cat "$tmp/sudo-nopasswd.apt")"

for who in sudo su; do
  if run "told-$who" 1000 "$who"; then fail "$who: the user's run did not stop"; fi
  [ ! -s "$tmp/told-$who.apt" ] || fail "$who: the user's own run called apt-get"
  grep -q "^  $who " "$tmp/told-$who.err" || fail "$who: the printed command is not run through $who: $(cat "$tmp/told-$who.err")"
  told "told-$who"
  [ "$(cat "$tmp/told-$who.apt")" = "$expected" ] ||
    fail "$who: the printed command ran: $(cat "$tmp/told-$who.apt"); root runs: $expected"
done

[ "$failures" -eq 0 ] || exit 1
echo "install-deps: root, sudo without a password, and the printed sudo and su commands run the same apt-get calls"
