# Shell helpers for a private PostgreSQL 15 cluster in a folder of ours,
# listening on 127.0.0.1 only. Sourced by the demo, test and bench scripts.
# PostgreSQL refuses to run as root: as root the server runs as "postgres".

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}

# Runs a command as the cluster's owner (from /, which every user may enter:
# the caller's folder may be a private home).
pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

# The system user that owns the clusters this shell makes.
pg_owner_name() {
  if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi
}

# A TCP port on 127.0.0.1 that nothing listens on.
pg_free_port() {
  local p
  # Below 32768, where Linux hands out the local ports of outgoing
  # connections: a test's own client connections can never take the port
  # between this check and the server's start.
  for _ in $(seq 1 200); do
    p=$(( 20000 + RANDOM % 12000 ))
    if ! pg_port_in_use "$p"; then
      echo "$p"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

# True when something listens on 127.0.0.1:PORT.
pg_port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# pg_cluster_init DIR PORT: a new cluster in DIR/data with its socket in DIR.
# DIR is the owner's alone (0700), and over the socket only the owner's
# system account may log in, as the superuser "postgres" (peer); every other
# login comes over TCP with a SCRAM password.
pg_cluster_init() {
  local dir=$1 port=$2 owner
  owner=$(pg_owner_name)
  (umask 077 && mkdir -p "$dir")
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$dir"
  fi
  chmod 700 "$dir"
  pg_as_owner "$PG_BIN/initdb" -D "$dir/data" -U postgres --auth-local=peer --auth-host=scram-sha-256 \
    --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; return 1; }
  pg_as_owner tee "$dir/data/pg_hba.conf" >/dev/null <<HBA
# TYPE  DATABASE  USER      ADDRESS        METHOD
local   all       postgres                 peer map=owner
host    all       all       127.0.0.1/32   scram-sha-256
host    replication all     127.0.0.1/32   scram-sha-256
HBA
  pg_as_owner tee "$dir/data/pg_ident.conf" >/dev/null <<IDENT
# MAPNAME  SYSTEM-USERNAME  PG-USERNAME
owner      $owner           postgres
IDENT
  pg_as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
unix_socket_permissions = 0700
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 256MB
work_mem = 32MB
maintenance_work_mem = 256MB
max_wal_size = 4GB
log_min_messages = warning
lc_messages = 'C'
CONF
}

# pg_standby_init DIR PRIMARY_PORT PORT USER: a hot standby of the cluster on
# 127.0.0.1:PRIMARY_PORT in DIR/data, streaming as the replication role USER
# (its password line in $PGPASSFILE), listening on 127.0.0.1:PORT with its
# socket in DIR. Start it with pg_cluster_start DIR. It streams through the
# replication slot standby_PORT, so that the primary keeps its WAL until the
# standby has it (a busy primary recycles segments within seconds); drop the
# slot on the primary when the standby goes.
pg_standby_init() {
  local dir=$1 primary=$2 port=$3 user=$4
  (umask 077 && mkdir -p "$dir")
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$dir"
  fi
  chmod 700 "$dir"
  # The server's owner gets its own copy of the role's password line.
  grep -F "127.0.0.1:$primary:replication:$user:" "$PGPASSFILE" |
    pg_as_owner sh -c "umask 077 && cat >'$dir/pgpass'"
  pg_as_owner env PGPASSFILE="$dir/pgpass" "$PG_BIN/pg_basebackup" -h 127.0.0.1 -p "$primary" \
    -U "$user" -w -D "$dir/data" -X stream -c fast -R -C -S "standby_$port" >"$dir/basebackup.log" 2>&1 ||
    { cat "$dir/basebackup.log" >&2; return 1; }
  pg_as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<CONF
port = $port
unix_socket_directories = '$dir'
shared_buffers = 32MB
hot_standby = on
CONF
  pg_as_owner tee -a "$dir/data/postgresql.auto.conf" >/dev/null <<CONF
primary_conninfo = 'host=127.0.0.1 port=$primary user=$user passfile=$dir/pgpass application_name=standby'
CONF
}

pg_cluster_start() {
  local dir=$1
  pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
    { tail -n 20 "$dir/server.log" >&2; return 1; }
}

# Stops the cluster if it runs; fails when it is still running afterwards.
pg_cluster_stop() {
  local dir=$1
  [ -f "$dir/data/postmaster.pid" ] || return 0
  pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
  ! pg_cluster_running "$dir"
}

pg_cluster_running() {
  local dir=$1
  [ -d "$dir/data" ] && pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/data" status >/dev/null 2>&1
}

# pg_psql DIR PORT ARGS...: psql as the superuser over the cluster's socket.
# A script named with -f is read through standard input, so the server's
# owner need not be able to read the caller's files.
pg_psql() {
  local dir=$1 port=$2 args=() input=""
  shift 2
  while [ $# -gt 0 ]; do
    if [ "$1" = "-f" ]; then
      input=$2
      shift 2
    else
      args+=("$1")
      shift
    fi
  done
  if [ -n "$input" ]; then
    pg_as_owner psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres "${args[@]}" <"$input"
  else
    pg_as_owner psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres "${args[@]}"
  fi
}

# A random password of letters and digits.
pg_random_password() {
  head -c 400 /dev/urandom | tr -dc 'A-Za-z0-9' | cut -c1-24
}

# pg_failover_pair DIR MODE SOURCE: a primary of its own in DIR/primary and
# its streaming standby in DIR/standby, on free ports, for trying a failover
# without touching any other server. The primary commits only once its WAL is
# on its disk (synchronous_commit = on); MODE "sync" also makes it wait for
# the standby (synchronous_standby_names), "async" does not. Database "kalvo"
# holds the schema of SOURCE/server, with three logins: failover_admin
# (superuser), failover_ws (a workstation's rights) and failover_repl
# (replication); their passwords are in DIR/pgpass (private) for both ports.
# Prints "PRIMARY_PORT STANDBY_PORT" once the standby streams (and, in sync
# mode, is the synchronous one).
pg_failover_pair() {
  local dir=$1 mode=$2 source=$3 primary standby pw wpw rpw i state
  mkdir -p "$dir"
  chmod 755 "$dir"
  primary=$(pg_free_port)
  pg_cluster_init "$dir/primary" "$primary"
  pg_as_owner tee -a "$dir/primary/data/postgresql.conf" >/dev/null <<CONF
synchronous_commit = on
shared_buffers = 32MB
max_connections = 40
CONF
  pg_cluster_start "$dir/primary"
  pw=$(pg_random_password)
  wpw=$(pg_random_password)
  rpw=$(pg_random_password)
  standby=$(pg_free_port)
  while [ "$standby" = "$primary" ]; do standby=$(pg_free_port); done
  (
    umask 077
    for port in "$primary" "$standby"; do
      printf '127.0.0.1:%s:*:failover_admin:%s\n127.0.0.1:%s:*:failover_ws:%s\n127.0.0.1:%s:replication:failover_repl:%s\n' \
        "$port" "$pw" "$port" "$wpw" "$port" "$rpw"
    done >"$dir/pgpass"
  )
  pg_psql "$dir/primary" "$primary" -d postgres <<<"CREATE ROLE failover_admin LOGIN SUPERUSER PASSWORD '$pw';
CREATE ROLE failover_ws LOGIN PASSWORD '$wpw';
CREATE ROLE failover_repl LOGIN REPLICATION PASSWORD '$rpw';"
  pg_psql "$dir/primary" "$primary" -d postgres -c "REVOKE CONNECT, TEMPORARY ON DATABASE postgres, template1 FROM PUBLIC"
  pg_psql "$dir/primary" "$primary" -d postgres -c "CREATE DATABASE kalvo OWNER failover_admin"
  pg_psql "$dir/primary" "$primary" -d kalvo -f "$source/server/schema.sql" >/dev/null
  pg_psql "$dir/primary" "$primary" -d kalvo -f "$source/server/alerts.sql" >/dev/null
  pg_psql "$dir/primary" "$primary" -d kalvo -f "$source/server/bills.sql" >/dev/null
  pg_psql "$dir/primary" "$primary" -d kalvo -f "$source/server/live_notify.sql" >/dev/null
  pg_psql "$dir/primary" "$primary" -d kalvo -v login=failover_ws -f "$source/server/roles.sql" >/dev/null
  PGPASSFILE="$dir/pgpass" pg_standby_init "$dir/standby" "$primary" "$standby" failover_repl
  pg_cluster_start "$dir/standby"
  if [ "$mode" = sync ]; then
    pg_psql "$dir/primary" "$primary" -d postgres -c "ALTER SYSTEM SET synchronous_standby_names = 'standby'"
    pg_psql "$dir/primary" "$primary" -d postgres -c "SELECT pg_reload_conf()" >/dev/null
  fi
  for i in $(seq 1 600); do
    state=$(pg_psql "$dir/primary" "$primary" -d postgres -At -c \
      "SELECT state || '/' || sync_state FROM pg_stat_replication WHERE application_name = 'standby'")
    case "$mode/$state" in
      sync/streaming/sync | async/streaming/async) echo "$primary $standby"; return 0 ;;
    esac
    sleep 0.1
  done
  echo "the standby does not stream ($state)" >&2
  return 1
}

# The primary of a pair gone at once, as in a power cut (no shutdown
# checkpoint; its clients lose their connections).
pg_failover_crash() {
  local dir=$1
  pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/primary/data" -m immediate -w -t 60 stop >/dev/null
}

# The standby of a pair promoted to primary; returns once it takes writes.
pg_failover_promote() {
  local dir=$1
  pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/standby/data" -w -t 60 promote >/dev/null
}

# Stops what runs of a pair and removes it.
pg_failover_remove() {
  local dir=$1 part
  for part in primary standby; do
    if pg_cluster_running "$dir/$part"; then
      pg_as_owner "$PG_BIN/pg_ctl" -D "$dir/$part/data" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
    fi
  done
  rm -rf "$dir"
}
