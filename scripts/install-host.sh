#!/usr/bin/env bash
# Builds the OpenTofu host at the pinned release (scripts/host-version) through
# the Go module proxy and caches the binary; prints its absolute path as the
# last stdout line and points ${cache}/korvaneombrix/host at it.
# Idempotent: a cached binary is reused. If the pinned release cannot be built,
# older releases are tried, then a `terraform` already on PATH. KO_E2E_HOST
# names a host binary to use instead, and nothing is built.
# Needs Go (on PATH or in /usr/local/go) at the version the release's go.mod
# asks for; GOTOOLCHAIN, when set, is passed on to let Go fetch that toolchain.
# Usage: scripts/install-host.sh [version]   (a given version gets no fallback)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
pinned="$(tr -d '[:space:]' <"$here/host-version")"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/korvaneombrix"
fallbacks=(v1.11.14 v1.10.10)

# The host's binary path for a release.
host_bin() { echo "$cache_root/tofu-$1/tofu"; }

# True when the binary at $2 reports exactly release $1 on a line of its own. The
# output is read whole before matching: a reader that stops at the first match
# would make the host's later writes (platform, upgrade notice) fail now and then.
reports() {
  local out
  [[ -x "$2" ]] || return 1
  out="$(TF_CLI_CONFIG_FILE=/dev/null "$2" version 2>/dev/null </dev/null)" || return 1
  [[ $'\n'"$out"$'\n' == *$'\n'"OpenTofu $1"$'\n'* ]]
}

# Go commands to try: the one on PATH, then where the official archive
# installs it (Debian's older golang-go may come first on PATH).
go_candidates=()
command -v go >/dev/null && go_candidates+=("$(command -v go)")
[[ -x /usr/local/go/bin/go ]] && go_candidates+=(/usr/local/go/bin/go)
go_cmd=""

# Picks as go_cmd a Go that can build a module whose go.mod asks for Go $1,
# else fails with a message saying what to install.
go_ready() {
  local need="$1" have found="" candidate least
  if [[ ${#go_candidates[@]} -eq 0 ]]; then
    echo "install-host: Go $need or later is needed to build the host, and no go command was found" \
      "(on PATH or in /usr/local/go/bin); install it from https://go.dev/dl/ (Debian's golang-go is" \
      "too old) or set KO_E2E_HOST to a host binary" >&2
    return 1
  fi
  if [[ -n "${GOTOOLCHAIN:-}" && "${GOTOOLCHAIN}" != local ]]; then
    go_cmd="${go_candidates[0]}"
    return 0
  fi
  for candidate in "${go_candidates[@]}"; do
    have="$(GOTOOLCHAIN=local "$candidate" env GOVERSION 2>/dev/null || true)"
    have="${have#go}"
    found+=" $candidate (go${have:-?})"
    least="$(printf '%s\n%s\n' "$need" "$have" | sort -V)"
    if [[ -n "$have" && "${least%%$'\n'*}" == "$need" ]]; then
      go_cmd="$candidate"
      return 0
    fi
  done
  echo "install-host: Go $need or later is needed to build this host release; found:$found." \
    "Install a newer Go from https://go.dev/dl/ (Debian's golang-go is too old), or with Go 1.21" \
    "or later set GOTOOLCHAIN=go$need to let it fetch that toolchain, or set KO_E2E_HOST to a" \
    "host binary" >&2
  return 1
}

# Builds release $1 in a generated wrapper module; the host's go.mod replaces
# its HCL dependency with a fork, and a dependency's replace is ignored, so the
# wrapper repeats it (godebug lines too count only in the main module).
build() {
  local version="$1" dest bin hcl_fork go_line start
  dest="$cache_root/tofu-$version"
  bin="$(host_bin "$version")"
  reports "$version" "$bin" && return 0
  case "$version" in
    v1.10.[0-6]) hcl_fork="v2.20.2-0.20250121132637-504036cd70e7" ;;
    *) hcl_fork="v2.20.2-0.20251021132045-587d123c2828" ;;
  esac
  case "$version" in
    v1.12.*) go_line="1.26.6" ;;
    v1.11.*) go_line="1.25.13" ;;
    *) go_line="1.24.13" ;;
  esac
  go_ready "$go_line" || return 1
  mkdir -p "$dest/wrapper"
  cat >"$dest/wrapper/go.mod" <<MOD
module korvaneombrix.local/hostbuild

go $go_line

godebug (
	tlsmlkem=0
	winsymlink=0
)

require github.com/opentofu/opentofu $version

replace github.com/hashicorp/hcl/v2 v2.20.1 => github.com/opentofu/hcl/v2 $hcl_fork
MOD
  rm -f "$dest/wrapper/go.sum"
  echo "install-host: building OpenTofu $version in $dest/wrapper (the first build takes minutes)" >&2
  start=$(date +%s)
  (
    cd "$dest/wrapper"
    export GOTOOLCHAIN="${GOTOOLCHAIN:-local}" GOFLAGS="-mod=mod -buildvcs=false"
    "$go_cmd" get "github.com/opentofu/opentofu/cmd/tofu@$version" >&2
    # Release builds drop the "-dev" marker from the version the same way.
    "$go_cmd" build -trimpath -ldflags "-X github.com/opentofu/opentofu/version.dev=no" \
      -o "$bin.tmp" github.com/opentofu/opentofu/cmd/tofu >&2
  ) || { rm -f "$bin.tmp"; return 1; }
  mv "$bin.tmp" "$bin"
  echo "install-host: built OpenTofu $version in $(( $(date +%s) - start ))s" >&2
  reports "$version" "$bin" || { echo "install-host: $bin does not report OpenTofu $version" >&2; return 1; }
}

# Records the host that worked and prints it.
use() {
  mkdir -p "$cache_root"
  ln -sfn "$1" "$cache_root/host"
  echo "$1"
}

# Picks, builds if needed and records the host; see the header.
main() {
  if [[ -n "${KO_E2E_HOST:-}" ]]; then
    given="$(command -v "$KO_E2E_HOST" || true)"
    [[ -n "$given" && -x "$given" ]] || { echo "install-host: KO_E2E_HOST=$KO_E2E_HOST is not an executable" >&2; exit 1; }
    echo "$given"
    exit 0
  fi

  # One build at a time per cache: the demo and the tests may start together.
  mkdir -p "$cache_root"
  exec 9>"$cache_root/.lock"
  flock 9

  if [[ $# -gt 0 ]]; then
    build "$1" && use "$(host_bin "$1")" && exit 0
    exit 1
  fi
  for version in "$pinned" "${fallbacks[@]}"; do
    if build "$version"; then
      [[ "$version" == "$pinned" ]] || echo "install-host: WARNING: using OpenTofu $version, not the pinned $pinned" >&2
      use "$(host_bin "$version")"
      exit 0
    fi
    echo "install-host: could not build OpenTofu $version" >&2
  done
  if command -v terraform >/dev/null; then
    echo "install-host: WARNING: no OpenTofu could be built; using the prebuilt $(command -v terraform)" >&2
    use "$(command -v terraform)"
    exit 0
  fi
  echo "install-host: no host available; the end-to-end tests and the demo need one (KO_E2E_SKIP=1 skips those tests)" >&2
  exit 1
}

# Sourced (by its test) it only defines the functions.
[[ "${BASH_SOURCE[0]}" != "$0" ]] || main "$@"
