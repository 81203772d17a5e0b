#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, from Debian's postgresql, run by its unprivileged
# user on a Unix socket in a temporary folder (no TCP port).
#   scripts/pg-test-cluster.sh start        prints the folder; the connection string is in
#                                           <folder>/conninfo (commits not flushed to disk: tests);
#                                           <folder>/conninfo-caisse is a role that must give its
#                                           password ('essai:caisse\1'), owner of its own database
#   scripts/pg-test-cluster.sh start --durable   commits flushed as on a real server (the bench)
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
  # The role with a password is asked for it; every other one is trusted.
  as_postgres sh -c "{ echo 'local all boutiquier_caisse scram-sha-256'; cat '$dir/data/pg_hba.conf'; } \
    >'$dir/pg_hba.new' && mv '$dir/pg_hba.new' '$dir/data/pg_hba.conf'"
  # So are the members of boutiquier_mot_de_passe (a test gives it the accounts whose password it checks).
  as_postgres sed -i '1i local all +boutiquier_mot_de_passe scram-sha-256' "$dir/data/pg_hba.conf"
  flush="-c fsync=off -c synchronous_commit=off"
  [ "${2:-}" = --durable ] && flush=""
  as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -c listen_addresses='' $flush" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  as_postgres "$bin/createdb" -h "$dir" -U boutiquier_admin boutiquier_test
  echo "host=$dir dbname=boutiquier_test user=boutiquier_admin" >"$dir/conninfo"
  as_postgres "$bin/psql" -X -q -h "$dir" -U boutiquier_admin -d boutiquier_test \
    -c "CREATE ROLE boutiquier_caisse LOGIN PASSWORD 'essai:caisse\1'"
  as_postgres "$bin/createdb" -h "$dir" -U boutiquier_admin -O boutiquier_caisse boutiquier_caisse
  echo "host=$dir dbname=boutiquier_caisse user=boutiquier_caisse" >"$dir/conninfo-caisse"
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
