#!/usr/bin/env bash
# Runs every test of the build directory. The end-to-end tests need the real
# host, which scripts/install-host.sh builds once and caches. When the host is
# not the pinned release (scripts/host-version) a banner says so on stderr
# before and after the tests, so a fallback cannot pass unseen in a CI log.
set -euo pipefail
build_dir=${1:-build}
pinned="OpenTofu $(tr -d '[:space:]' <scripts/host-version)"

# The first line the host prints for `version`, read whole (see install-host's reports).
host_version() {
  local out
  out="$(TF_CLI_CONFIG_FILE=/dev/null "$1" version 2>/dev/null </dev/null)" || true
  printf '%s\n' "${out%%$'\n'*}"
}

banner() {
  local line="run-tests: WARNING: NOT THE PINNED HOST: pinned $pinned, used ${1:-no host} ($2)"
  local bar="${line//?/=}"
  printf '\n%s\n%s\n%s\n\n' "$bar" "$line" "$bar" >&2
}

if [ -x scripts/install-host.sh ] && [ -z "${KO_E2E_SKIP:-}" ]; then
  if KO_HOST_BIN=$(bash scripts/install-host.sh | tail -n 1); then
    export KO_HOST_BIN
    used="$(host_version "$KO_HOST_BIN")"
  else
    echo "run-tests: no host could be installed (see above); the end-to-end tests will fail" >&2
    used="" KO_HOST_BIN="none"
  fi
  if [[ "$used" != "$pinned" ]]; then
    banner "$used" "$KO_HOST_BIN"
    trap 'code=$?; banner "$used" "$KO_HOST_BIN"; exit $code' EXIT
  fi
fi
# The unit and protocol tests first, one per core, as they always ran. Then the end-to-end tests:
# they spend most of their time waiting (the provider's fixed waits before it polls), so four run
# per core, at most 16 (a host, a plugin and an emulator each), never fewer than the cores; ctest
# starts the longest first (their COST, see tests/e2e/CMakeLists.txt). Both sets always run.
cores=$(nproc)
jobs=$((cores * 4 < 16 ? cores * 4 : 16))
jobs=${KO_TEST_JOBS:-$((jobs < cores ? cores : jobs))}
failed=0
ctest --test-dir "$build_dir" --output-on-failure -j "$cores" -LE e2e || failed=1
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -L e2e || failed=1
exit "$failed"
