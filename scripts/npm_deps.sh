#!/bin/sh
# Installs the browser test's node packages (package-lock.json) into
# node_modules when they are missing or older than the lock file. Only the
# automation library comes from npm: the browsers are Debian's chromium and
# firefox-esr, and nothing may download one of its own.
#   sh scripts/npm_deps.sh
set -e
cd "$(dirname "$0")/.."
if ! command -v npm >/dev/null; then
	echo "npm is missing: the browser test cannot run (sh scripts/deps.sh installs it)"
	exit 0
fi
stamp=node_modules/.package-lock.json
if [ -f "$stamp" ] && [ ! package-lock.json -nt "$stamp" ]; then
	exit 0
fi
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
