#!/usr/bin/env bash
# The local backend driven by the hosted backend's own JavaScript client library: installs
# it with npm into a folder of the build (once), then runs tests/server/js/client_test.mjs
# with the system's Node.js against a server on a PostgreSQL cluster of the test's own.
#   server-js-test.sh SERVER_PROGRAM INSTALL_FOLDER
# A missing node or npm, or a failed install, fails the test: it is never skipped.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
server="$1"
modules="$2"
src="$here/../tests/server/js"
for tool in node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "[servidor] FALLA: falta $tool (paquetes de Debian nodejs y npm)" >&2
    exit 1
  fi
done
mkdir -p "$modules"
if ! cmp -s "$src/package.json" "$modules/package.json" || [ ! -d "$modules/node_modules/@supabase/supabase-js" ]; then
  cp "$src/package.json" "$modules/package.json"
  if ! (cd "$modules" && npm install --no-audit --no-fund --no-package-lock --loglevel=error); then
    rm -f "$modules/package.json"
    echo "[servidor] FALLA: npm no pudo instalar el cliente de JavaScript en $modules" >&2
    exit 1
  fi
fi
cp "$src/client_test.mjs" "$modules/client_test.mjs"

if [ -z "${VIRLA_TEST_DB:-}" ]; then
  exec bash "$here/with-test-db.sh" bash "$0" "$@"
fi
work=$(mktemp -d /tmp/virla_js.XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
for account in "jefa@virla.test --admin" "ana@virla.test" "beto@virla.test"; do
  # shellcheck disable=SC2086
  echo "una clave larga" | "$server" add-account $account "--db=$VIRLA_TEST_DB" >/dev/null
done
"$server" "--db=$VIRLA_TEST_DB" --port=0 "--config-dir=$work/config" >"$work/online.json" 2>"$work/server.log" &
pid=$!
for _ in $(seq 1 300); do
  grep -q '^}' "$work/online.json" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
url=$(sed -n 's/.*"supabase_url": *"\([^"]*\)".*/\1/p' "$work/online.json")
key=$(sed -n 's/.*"publishable_key": *"\([^"]*\)".*/\1/p' "$work/online.json")
if [ -z "$url" ] || [ -z "$key" ]; then
  echo "[servidor] FALLA: el servidor no mostró su online.json" >&2
  cat "$work/server.log" >&2
  exit 1
fi
status=0
VIRLA_URL="$url" VIRLA_KEY="$key" node "$modules/client_test.mjs" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- registro del servidor ---" >&2
  tail -n 60 "$work/server.log" >&2
fi
exit "$status"
