#!/usr/bin/env bash
# Installs the page test's npm tools from the committed lock file; quick when they are already in place.
set -euo pipefail
cd "$(dirname "$0")"
stamp=node_modules/.kv-installed-lock
if [ -f "$stamp" ] && cmp -s package-lock.json "$stamp"; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json "$stamp"
