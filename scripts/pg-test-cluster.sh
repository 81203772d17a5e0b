#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, from Debian's postgresql, run by its unprivileged
# user on a Unix socket in a temporary folder (no TCP port).
#   scripts/pg-test-cluster.sh start        prints the folder; the connection string is in
#                                           <folder>/conninfo
#   scripts/pg-test-cluster.sh stop FOLDER  stops it and removes the folder
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_postgres() { runuser -u postgres -- "$@"; }

case "${1:-}" in
start)
  dir=$(mktemp -d /tmp/boutiquier-pg.XXXXXX)
  chown postgres: "$dir"
  as_postgres "$bin/initdb" -D "$dir/data" -A trust -U boutiquier_admin -E UTF8 --locale=C.UTF-8 \
    --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -c listen_addresses='' -c fsync=off -c synchronous_commit=off" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  as_postgres "$bin/createdb" -h "$dir" -U boutiquier_admin boutiquier_test
  echo "host=$dir dbname=boutiquier_test user=boutiquier_admin" >"$dir/conninfo"
  echo "$dir"
  ;;
stop)
  dir=${2:?folder}
  [ -d "$dir/data" ] && as_postgres "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start | stop FOLDER" >&2
  exit 2
  ;;
esac
