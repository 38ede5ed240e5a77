#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server for the tests on a loopback port, in a
# temporary folder, as the unprivileged "postgres" user. Source this file; it
# exports BUDGET_PG_HOST, BUDGET_PG_PORT, BUDGET_PG_USER and defines pg_stop.
# Without PostgreSQL the variables stay unset and the PostgreSQL cases skip.
PG_TMP=""
PG_BINDIR=""
PG_RUNAS=()
pg_start() {
  PG_BINDIR=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$PG_BINDIR" ] || [ ! -x "$PG_BINDIR/initdb" ]; then
    echo "pgtest: PostgreSQL not installed; PostgreSQL tests will skip" >&2
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || { echo "pgtest: no postgres user" >&2; return 0; }
    PG_RUNAS=(runuser -u postgres --)
  fi
  echo "pgtest: starting a throw-away PostgreSQL server for the tests"
  PG_TMP=$(mktemp -d /tmp/budget-pg.XXXXXX)
  chmod 755 "$PG_TMP"
  [ "$(id -u)" -eq 0 ] && chown postgres "$PG_TMP"
  "${PG_RUNAS[@]}" "$PG_BINDIR/initdb" -D "$PG_TMP/data" -U budget -A trust -E UTF8 --locale=C.UTF-8 >"$PG_TMP/initdb.log" 2>&1 \
    || { echo "pgtest: initdb failed" >&2; cat "$PG_TMP/initdb.log" >&2; return 1; }
  # Another server may take a free-looking port between the probe and the
  # start: try a few ports.
  local attempt port
  for attempt in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 20000 ))
    while (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((port + 1)); done
    if "${PG_RUNAS[@]}" "$PG_BINDIR/pg_ctl" -D "$PG_TMP/data" -l "$PG_TMP/server.log" -w -t 60 \
        -o "-p $port -k $PG_TMP -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null; then
      export BUDGET_PG_HOST=127.0.0.1 BUDGET_PG_PORT=$port BUDGET_PG_USER=budget
      echo "pgtest: PostgreSQL on 127.0.0.1:$port"
      return 0
    fi
  done
  echo "pgtest: server did not start" >&2
  cat "$PG_TMP/server.log" >&2
  return 1
}
pg_stop() {
  if [ -n "$PG_TMP" ] && [ -d "$PG_TMP/data" ]; then
    "${PG_RUNAS[@]}" "$PG_BINDIR/pg_ctl" -D "$PG_TMP/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  [ -n "$PG_TMP" ] && rm -rf "$PG_TMP"
  return 0
}
