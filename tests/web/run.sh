#!/usr/bin/env bash
# The web build in headless Chromium: serves the build folder on loopback and drives the page.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec python3 -B "$here/web_test.py" "${1:-$here/../../build-web}"
