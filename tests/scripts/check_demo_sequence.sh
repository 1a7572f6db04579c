#!/usr/bin/env bash
# scripts/demo from a fresh clone, as a new user runs it: demo, demo, stop,
# demo (server only, small data), then the program's run with its live feed.
#   check_demo_sequence.sh SOURCE_DIR user       an ordinary user (as root: "nobody")
#   check_demo_sequence.sh SOURCE_DIR root       root, the clone in a private folder (/root)
#   check_demo_sequence.sh SOURCE_DIR root-open  root, the clone where anybody may enter
# Every run must use one and the same server folder, "stop" must stop the
# server and say so only when it did, and the server must keep its socket,
# password file and rights closed.
set -euo pipefail
source_dir=$1
who=$2
private=no
[ "$who" = root ] && private=yes
[ "$who" = root-open ] && who=root
source "$source_dir/scripts/lib/pgcluster.sh"

run_as=()
if [ "$who" = root ]; then
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      run_as=(sudo -n)
    else
      echo "SKIPPED: the run as root needs root or sudo without a password, which this user lacks" >&2
      exit 77
    fi
  fi
elif [ "$(id -u)" -eq 0 ]; then
  run_as=(runuser -u nobody --)
fi
account=$( ((${#run_as[@]})) && "${run_as[@]}" id -un || id -un)

tmp=$(mktemp -d "${KALVO_TEST_WORKDIR:-/tmp}/demo-$who.XXXXXX")
chmod 755 "$tmp"
clone="$tmp/clone"
home="$tmp/home"
folder=""
port=$(pg_free_port)
demo_env=(env -i PATH="$PATH" HOME="$home" LANG=C.UTF-8 KALVO_DEMO_PORT="$port" DEMO_CALLS=2000)

made=()  # every server folder a run reported making
cleanup() {
  local f
  "${run_as[@]}" "${demo_env[@]}" bash "$clone/scripts/demo" stop >/dev/null 2>&1 || true
  for f in "${made[@]}"; do
    if [ -f "$f/data/postmaster.pid" ]; then
      if [ "$who" = root ]; then
        "${run_as[@]}" runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$f/data" -m fast -w stop >/dev/null 2>&1 || true
      else
        "${run_as[@]}" "$PG_BIN/pg_ctl" -D "$f/data" -m fast -w stop >/dev/null 2>&1 || true
      fi
    fi
    case "$f" in /var/lib/kalvo-demo/*) "${run_as[@]}" rm -rf "$f" ;; esac
  done
  rm -rf "$tmp" 2>/dev/null || "${run_as[@]}" rm -rf "$tmp"
}
trap cleanup EXIT

# The fresh clone: the files git knows of (committed or not), nothing built.
mkdir -p "$clone" "$home"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$clone" -xf -
else
  (cd "$source_dir" && tar --exclude=./build -cf - .) | tar -C "$clone" -xf -
fi
if [ "$private" = yes ]; then
  # As in /root: the server's owner cannot enter the clone.
  chmod 700 "$tmp"
else
  chown -R "$account" "$clone" "$home" 2>/dev/null || true
fi

failures=0
fail() {
  echo "FAIL ($who): $*" >&2
  failures=$((failures + 1))
}
# Runs scripts/demo with demo_args (and NAME=VALUE settings before them); its
# output lands in $out.
demo() {
  local status=0
  out=$("${run_as[@]}" "${demo_env[@]}" "$@" bash "$clone/scripts/demo" "${demo_args[@]}" 2>&1) || status=$?
  local f
  f=$(sed -n 's/^Creating the demo server in \(.*\) \.\.\.$/\1/p' <<<"$out")
  [ -z "$f" ] || made+=("$f")
  return "$status"
}
listening() {
  for _ in $(seq 1 40); do
    if pg_port_in_use "$port"; then [ "$1" = yes ] && return 0; else [ "$1" = no ] && return 0; fi
    sleep 0.25
  done
  return 1
}
calls() {
  PGPASSFILE="$home/.pgpass" psql -X -At -h 127.0.0.1 -p "$port" -U admin -d Kalvo \
    -c "SELECT count(*) FROM TelephoneCalls"
}

# 1: the first run creates the server.
demo_args=(--server-only)
if ! demo; then
  echo "$out" >&2
  fail "the first run failed"
  exit 1
fi
folder=$(sed -n 's/^Creating the demo server in \(.*\) \.\.\.$/\1/p' <<<"$out")
[ -n "$folder" ] || fail "the first run did not create a server: $out"
listening yes || fail "no server listens after the first run"
if [ "$who" = root ]; then
  case "$folder" in "$tmp"/*) fail "as root the server's folder $folder is inside the private clone" ;; esac
fi
[ "$(stat -c %a "$folder" 2>/dev/null)" = 700 ] || fail "the server's folder $folder is not 0700"
[ "$(stat -c %a "$home/.pgpass")" = 600 ] || fail "the password file is not 0600"
# The master password's hash is kept as closed as the password file.
[ "$(stat -c %a "$clone/build/bin/workstation.kvx")" = 600 ] || fail "workstation.kvx is not 0600"
grep -Eqs '^[^#]*[[:space:]]trust([[:space:]]|$)' "$folder/data/pg_hba.conf" && fail "pg_hba.conf trusts a login"

# 2: the second run reuses it.
if ! demo; then fail "the second run failed: $out"; fi
grep -q '^Creating' <<<"$out" && fail "the second run made a new server: $out"
grep -q "folder $folder\.$" <<<"$out" || fail "the second run used another folder than $folder: $out"
listening yes || fail "no server listens after the second run"

# 3: stop stops it, and says so only when it did.
demo_args=(stop)
demo || fail "stop failed: $out"
grep -qx 'Demo server stopped.' <<<"$out" || fail "stop said: $out"
listening no || fail "the server still listens after \"Demo server stopped.\""
demo || fail "a second stop failed: $out"
grep -q 'stopped' <<<"$out" && fail "a second stop claims to have stopped something: $out"

# 4: the next run starts the same server again, and the program's settings
# name the password file this run keeps, not one an earlier run named.
kvx="$clone/build/bin/workstation.kvx"
"${run_as[@]}" sed -i 's/^\(User_Name=.*\)$/\1\nPassFile=\/nowhere\/pgpass\r/' "$kvx"
# (and left readable by others, as an earlier release wrote it)
"${run_as[@]}" chmod 644 "$kvx"
demo_args=(--server-only)
demo || fail "the run after stop failed: $out"
grep -q '^PassFile=' "$kvx" && fail "the settings still name another password file: $(grep '^PassFile=' "$kvx")"
grep -q '^User_Name=admin' "$kvx" || fail "the settings lost their login"
grep -q '^Master_Password_Hash=' "$kvx" || fail "the settings lost the master password"
[ "$(stat -c %a "$kvx")" = 600 ] || fail "the run after stop left workstation.kvx readable by others"
grep -q '^Creating' <<<"$out" && fail "the run after stop made a new server: $out"
listening yes || fail "no server listens after the run after stop"
[ "$(calls)" = 2000 ] || fail "the workstation login does not see the 2000 demo calls"
levels=$(PGPASSFILE="$home/.pgpass" psql -X -At -h 127.0.0.1 -p "$port" -U admin -d Kalvo <<<"
  SELECT count(*) FROM SecurityRole_Level('quilbo'); SELECT Session_Level();
  SELECT count(*) FROM SecurityRole_Level('level9'); SELECT Session_Level();" 2>&1)
[ "$levels" = $'0\n99\n1\n9' ] || fail "the demo server does not grant the demo's levels: $levels"
if out=$(PGPASSFILE="$home/.pgpass" psql -X -h 127.0.0.1 -p "$port" -U admin -d Kalvo \
  -c "UPDATE SecurityRole SET Description = ''" 2>&1); then
  fail "the demo's login may rewrite SecurityRole"
fi
# The login reaches the program's database only.
(umask 077 && awk -F: -v OFS=: -v p="$port" '$2 == p && $3 == "Kalvo" && $4 == "admin" { $3 = "*"; print }' \
  "$home/.pgpass" >"$tmp/any-database.pgpass")
for other in postgres template1; do
  if out=$(PGPASSFILE="$tmp/any-database.pgpass" psql -X -h 127.0.0.1 -p "$port" -U admin -d "$other" \
    -c 'SELECT 1' 2>&1); then
    fail "the demo's login may connect to $other"
  elif ! grep -q 'permission denied for database' <<<"$out"; then
    fail "connecting to $other as the demo's login failed for another reason: $out"
  fi
done
if [ "$who" = user ] && [ "$(id -u)" -eq 0 ]; then
  # Another local user does not get in over the socket.
  if out=$(runuser -u daemon -- psql -X -h "$folder" -p "$port" -U postgres -d postgres -c 'SELECT 1' 2>&1); then
    fail "another local user reached the server's socket as superuser"
  fi
fi

# 5: the program's run: the feed writes calls while it runs and stops with it;
# --no-feed writes none.
demo_args=()
before=$(calls)
demo KALVO_DEMO_PROGRAM='sleep 6' KALVO_DEMO_FEED_SECONDS=1 DISPLAY=:0 || fail "the run with the program failed: $out"
after=$(calls)
[ "$((after - before))" -ge 2 ] || fail "the feed wrote $((after - before)) calls in 6 s"
sleep 3
[ "$(calls)" = "$after" ] || fail "the feed went on after the program ended"
demo_args=(--no-feed)
demo KALVO_DEMO_PROGRAM='sleep 3' KALVO_DEMO_FEED_SECONDS=1 DISPLAY=:0 || fail "the run without the feed failed: $out"
[ "$(calls)" = "$after" ] || fail "--no-feed still fed calls"

# 6: "scripts/demo stop" while the program is open: the feed ends with one
# line in its log instead of writing an error there every few seconds.
feed_log="$clone/build/demo-feed.log"
"${run_as[@]}" rm -f "$feed_log"
"${run_as[@]}" "${demo_env[@]}" KALVO_DEMO_PROGRAM='sleep 12' KALVO_DEMO_FEED_SECONDS=1 DISPLAY=:0 \
  bash "$clone/scripts/demo" >"$tmp/open.out" 2>&1 &
open_pid=$!
for _ in $(seq 1 40); do
  [ "$(calls)" -gt "$after" ] && break
  sleep 0.25
done
[ "$(calls)" -gt "$after" ] || fail "the feed wrote nothing while the program was open: $(cat "$tmp/open.out")"
demo_args=(stop)
demo || fail "stop while the program is open failed: $out"
grep -qx 'Demo server stopped.' <<<"$out" || fail "stop while the program is open said: $out"
sleep 4
lines=$(wc -l <"$feed_log" 2>/dev/null || echo 0)
sleep 3
[ "$(wc -l <"$feed_log" 2>/dev/null || echo 0)" = "$lines" ] ||
  fail "the feed goes on writing to its log after the server stopped: $(tail -n 3 "$feed_log")"
grep -q 'the demo server is stopped; the feed ends$' "$feed_log" 2>/dev/null ||
  fail "the feed's log does not say it ended: $(cat "$feed_log" 2>/dev/null)"
wait "$open_pid" || fail "the run with the program open ended with a failure: $(cat "$tmp/open.out")"

demo_args=(stop)
demo || true
[ "$failures" -eq 0 ] || exit 1
echo "scripts/demo as $account: demo, demo, stop, demo, program with feed, stop while open: one server in $folder"
