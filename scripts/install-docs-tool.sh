#!/usr/bin/env bash
# Builds tfplugindocs, the ecosystem's reference-page generator and validator, at the pinned
# version through the Go module proxy and caches the binary under
# ${cache}/korvaneombrix/tfplugindocs-<version>/; prints its absolute path as the last stdout
# line. Idempotent: a cached binary built from that version is reused. If the pinned version
# does not build, the older one below is tried. Needs Go 1.24 or later (PATH or /usr/local/go).
# Usage: scripts/install-docs-tool.sh [version]   (a given version gets no fallback)
set -euo pipefail

pinned=v0.25.0
fallbacks=(v0.24.0)
module=github.com/hashicorp/terraform-plugin-docs
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/korvaneombrix"

tool_bin() { echo "$cache_root/tfplugindocs-$1/tfplugindocs"; }

# The go on PATH, else where the official archive installs it.
go_cmd="$(command -v go || true)"
[[ -n "$go_cmd" || ! -x /usr/local/go/bin/go ]] || go_cmd=/usr/local/go/bin/go

# True when the binary at $2 was built from release $1 of the module (the tool's own --version
# says "dev" for every module build, so the build information is read instead).
# The build information is read whole before matching: a reader that stops at the first match
# would make go's later writes fail now and then, and the check with them.
built_from() {
  local info
  [[ -x "$2" && -n "$go_cmd" ]] || return 1
  info="$("$go_cmd" version -m "$2" 2>/dev/null </dev/null)" || return 1
  grep -qE "^[[:space:]]+mod[[:space:]]+$module[[:space:]]+$1([[:space:]]|$)" <<<"$info"
}

build() {
  local version="$1" bin start
  bin="$(tool_bin "$version")"
  built_from "$version" "$bin" && return 0
  if [[ -z "$go_cmd" ]]; then
    echo "install-docs-tool: no go command (on PATH or in /usr/local/go/bin); install Go from" \
      "https://go.dev/dl/ to build tfplugindocs" >&2
    return 1
  fi
  mkdir -p "$(dirname "$bin")"
  echo "install-docs-tool: building tfplugindocs $version from the Go module proxy" >&2
  start=$(date +%s)
  GOTOOLCHAIN="${GOTOOLCHAIN:-local}" GOFLAGS=-buildvcs=false GOBIN="$(dirname "$bin")/.gobin" \
    "$go_cmd" install -trimpath "$module/cmd/tfplugindocs@$version" >&2 || {
    echo "install-docs-tool: could not build tfplugindocs $version; is the Go module proxy" \
      "reachable (GOPROXY=$("$go_cmd" env GOPROXY))?" >&2
    return 1
  }
  mv "$(dirname "$bin")/.gobin/tfplugindocs" "$bin"
  rmdir "$(dirname "$bin")/.gobin" 2>/dev/null || true
  echo "install-docs-tool: built tfplugindocs $version in $(( $(date +%s) - start ))s" >&2
  built_from "$version" "$bin"
}

main() {
  mkdir -p "$cache_root"
  # One build at a time per cache: the docs tests may start together.
  exec 9>"$cache_root/.docs-tool.lock"
  flock 9
  if [[ $# -gt 0 ]]; then
    build "$1" && tool_bin "$1" && exit 0
    exit 1
  fi
  for version in "$pinned" "${fallbacks[@]}"; do
    if build "$version"; then
      [[ "$version" == "$pinned" ]] || echo "install-docs-tool: WARNING: using tfplugindocs $version, not the pinned $pinned" >&2
      tool_bin "$version"
      exit 0
    fi
  done
  echo "install-docs-tool: no tfplugindocs could be built; the docs tests need it" >&2
  exit 1
}

# Sourced (by its test) it only defines the functions.
[[ "${BASH_SOURCE[0]}" != "$0" ]] || main "$@"
