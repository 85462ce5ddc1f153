#!/usr/bin/env bash
# Runs every test of the build directory. The end-to-end tests need the real
# host, which scripts/install-host.sh builds once and caches.
set -euo pipefail
build_dir=${1:-build}
if [ -x scripts/install-host.sh ] && [ -z "${KO_E2E_SKIP:-}" ]; then
  if KO_HOST_BIN=$(bash scripts/install-host.sh | tail -n 1); then
    export KO_HOST_BIN
  else
    echo "run-tests: no host could be installed (see above); the end-to-end tests will fail" >&2
  fi
fi
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
