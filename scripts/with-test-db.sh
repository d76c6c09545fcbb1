#!/usr/bin/env bash
# Runs a program against a PostgreSQL cluster of its own in a temporary folder, which is
# stopped and removed at the end whatever happens. The program finds it in VIRLA_TEST_DB.
# PostgreSQL refuses root: as root the cluster runs as the postgres user.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1 || true)
# Without the PostgreSQL programs the run is reported as skipped (exit 77), not passed.
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "[servidor] SALTEADO: faltan los programas de PostgreSQL (/usr/lib/postgresql/*/bin; paquete postgresql)" >&2
  exit 77
fi
dir=$(mktemp -d /tmp/virla_pg.XXXXXX)
as=()
if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; as=(runuser -u postgres --); fi
cleanup() {
  "${as[@]}" "$bin/pg_ctl" stop -D "$dir/data" -m immediate -w >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
"${as[@]}" "$bin/initdb" -D "$dir/data" -U virla -A trust -E UTF8 --no-instructions >/dev/null
printf "listen_addresses = ''\nunix_socket_directories = '%s'\nfsync = off\n" "$dir" >>"$dir/data/postgresql.conf"
"${as[@]}" "$bin/pg_ctl" start -w -D "$dir/data" -l "$dir/postgres.log" >/dev/null
export VIRLA_TEST_DB="host=$dir user=virla dbname=postgres"
"$@"
