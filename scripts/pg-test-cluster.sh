#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, from Debian's postgresql, run by its unprivileged
# user on a Unix socket in a temporary folder, and on a free TCP port of 127.0.0.1 that takes only
# encrypted connections (a certificate authority of its own, the server's certificate for the name
# "localhost" alone: reaching it as "127.0.0.1" is a name that does not match).
#   scripts/pg-test-cluster.sh start        prints the folder; the connection string is in
#                                           <folder>/conninfo (commits not flushed to disk: tests);
#                                           <folder>/conninfo-caisse is a role that must give its
#                                           password ('essai:caisse\1'), owner of its own database;
#                                           <folder>/conninfo-tls the same database over TCP, the
#                                           authority that signed the server's certificate in
#                                           <folder>/ca.crt
#   scripts/pg-test-cluster.sh start --durable   commits flushed as on a real server (the bench)
#   scripts/pg-test-cluster.sh stop FOLDER  stops it and removes the folder
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_postgres() { runuser -u postgres -- "$@"; }

case "${1:-}" in
start)
  dir=$(mktemp -d /tmp/boutiquier-pg.XXXXXX)
  # Interrupted before it printed its folder, the caller could not stop it: it stops itself.
  trap 'bash "${BASH_SOURCE[0]}" stop "$dir"; exit 130' INT TERM HUP
  chown postgres: "$dir"
  as_postgres "$bin/initdb" -D "$dir/data" -A trust -U boutiquier_admin -E UTF8 --locale=C.UTF-8 \
    --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  # The certificate authority and the server's certificate, for "localhost" only. The key is the
  # server's alone (PostgreSQL refuses one others may read).
  tls="$dir/tls"
  mkdir "$tls"
  ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
  openssl req -x509 $ec -keyout "$tls/ca.key" -out "$dir/ca.crt" -days 3650 \
    -subj "/CN=Boutiquier test authority" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" >"$tls/openssl.log" 2>&1 \
    || { cat "$tls/openssl.log" >&2; exit 1; }
  openssl req -new $ec -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/CN=localhost" \
    >>"$tls/openssl.log" 2>&1 || { cat "$tls/openssl.log" >&2; exit 1; }
  printf '%s\n' "subjectAltName=DNS:localhost" "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >"$tls/server.ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$dir/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
    -CAserial "$tls/ca.srl" \
    -days 3650 -extfile "$tls/server.ext" -out "$tls/server.crt" >>"$tls/openssl.log" 2>&1 \
    || { cat "$tls/openssl.log" >&2; exit 1; }
  chown -R postgres: "$tls"
  chmod 0700 "$tls"
  chmod 0600 "$tls/server.key" "$tls/ca.key"
  chmod 0644 "$dir/ca.crt"
  # The role with a password is asked for it; every other one is trusted. Over TCP only encrypted
  # connections are taken (the same rule for the role with a password).
  as_postgres sh -c "{ echo 'local all boutiquier_caisse scram-sha-256'; \
    echo 'hostssl all boutiquier_caisse 127.0.0.1/32 scram-sha-256'; \
    echo 'hostssl all all 127.0.0.1/32 trust'; \
    echo 'hostnossl all all 127.0.0.1/32 reject'; cat '$dir/data/pg_hba.conf'; } \
    >'$dir/pg_hba.new' && mv '$dir/pg_hba.new' '$dir/data/pg_hba.conf'"
  # So are the members of boutiquier_mot_de_passe (a test gives it the accounts whose password it checks).
  as_postgres sed -i '1i local all +boutiquier_mot_de_passe scram-sha-256' "$dir/data/pg_hba.conf"
  as_postgres sh -c "printf '%s\n' \"ssl = on\" \"ssl_cert_file = '$tls/server.crt'\" \
    \"ssl_key_file = '$tls/server.key'\" >>'$dir/data/postgresql.conf'"
  flush="-c fsync=off -c synchronous_commit=off"
  [ "${2:-}" = --durable ] && flush=""
  # A free port, chosen by the system; another cluster started meanwhile may take it first: the
  # server then cannot listen and is started again on another.
  started=""
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    if as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -p $port -c listen_addresses=127.0.0.1 $flush" start >/dev/null 2>&1; then
      started=yes
      break
    fi
    grep -q "could not bind\|could not create any TCP/IP sockets" "$dir/server.log" 2>/dev/null \
      || break
  done
  [ -n "$started" ] || { cat "$dir/server.log" >&2; exit 1; }
  # The socket carries the port in its name: the one clients look for without a port (5432) leads
  # to it, so that the socket's connection strings name no port.
  [ "$port" = 5432 ] || ln -s ".s.PGSQL.$port" "$dir/.s.PGSQL.5432"
  as_postgres "$bin/createdb" -h "$dir" -U boutiquier_admin boutiquier_test
  echo "host=$dir dbname=boutiquier_test user=boutiquier_admin" >"$dir/conninfo"
  as_postgres "$bin/psql" -X -q -h "$dir" -U boutiquier_admin -d boutiquier_test \
    -c "CREATE ROLE boutiquier_caisse LOGIN PASSWORD 'essai:caisse\1'"
  as_postgres "$bin/createdb" -h "$dir" -U boutiquier_admin -O boutiquier_caisse boutiquier_caisse
  echo "host=$dir dbname=boutiquier_caisse user=boutiquier_caisse" >"$dir/conninfo-caisse"
  echo "host=localhost port=$port dbname=boutiquier_test user=boutiquier_admin" >"$dir/conninfo-tls"
  trap - INT TERM HUP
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
