#!/usr/bin/env bash
# Runs check_pages.mjs in headless Chromium, or skips (exit code 77) when
# chromium, node or the node modules (npm ci in this folder) are missing,
# unless UNITDOCS_REQUIRE_READERS=1 asks for them.
#   run_browser_test.sh UNITDOCS MAKE_UNITS BYTE_TORTURE SOURCE_DIR OUT_DIR
here=$(cd "$(dirname "$0")" && pwd)

missing() {
  echo "browser test: $1"
  if [ "${UNITDOCS_REQUIRE_READERS:-0}" = 1 ]; then
    echo "UNITDOCS_REQUIRE_READERS=1, so this is a failure"
    exit 1
  fi
  echo "skipped"
  exit 77
}

command -v node >/dev/null || missing "node is not installed"
browser=${UNITDOCS_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$browser" ] || missing "chromium is not on PATH (or in UNITDOCS_CHROMIUM)"
[ -f "$here/node_modules/playwright-core/package.json" ] || missing "playwright-core is not installed (npm ci in $here)"
exec node "$here/check_pages.mjs" "$browser" "$@"
