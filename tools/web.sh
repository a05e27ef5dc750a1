#!/usr/bin/env bash
# The web version: builds its libraries (once), the game for WebAssembly into build/web/, and
# serves it on http://127.0.0.1:8080/ for a browser on this machine.
#   tools/web.sh             build, then serve (Ctrl+C stops)
#   tools/web.sh --build     build only
#   tools/web.sh --test      build, then run the browser tests (tests/web) in headless Chromium
# PORT picks another port; SKYREACH_WEB_DEPS another folder for the libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-serve}"
jobs="${SKYREACH_JOBS:-$(nproc 2>/dev/null || echo 2)}"

source tools/steps.sh
begin=$(date +%s)
SKYREACH_JOBS="$jobs" step "web libraries" bash tools/web-deps.sh
deps_done=$(date +%s)
# The optimised link runs Debian's node modules; node 20's own fetch breaks the configure
# checks' test programs.
export NODE_PATH=/usr/share/nodejs
export EM_NODE_JS_FLAGS="--no-experimental-fetch"
mkdir -p build
if ! step "web configure" cmake --preset web >build/web-configure.log 2>&1; then
    cat build/web-configure.log
    exit 1
fi
step "web build" cmake --build --preset web -j "$jobs"
echo "web build: libraries $((deps_done - begin)) s, game $(($(date +%s) - deps_done)) s"

case "$mode" in
--build) ;;
--test)
    step "web test packages" bash -c 'cd tests/web && npm ci --no-audit --no-fund --silent'
    step "web tests" node tests/web/run.js build/web
    ;;
*)
    exec node tests/web/serve.js build/web "${PORT:-8080}"
    ;;
esac
