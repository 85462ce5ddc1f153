#!/usr/bin/env bash
# One-command demo, all local: installs dependencies, builds the plugin and the
# emulator, gets the OpenTofu host, starts the emulator, applies an example with
# the real host, prints its outputs, destroys it again and stops the emulator.
# Settings: KO_DEMO_EXAMPLE (default examples/quickstart), BUILD_DIR (default build),
# KO_DEMO_SKIP_DEPS=1 to skip the dependency step.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
example="${KO_DEMO_EXAMPLE:-examples/quickstart}"
build="$(mkdir -p "${BUILD_DIR:-build}" && cd "${BUILD_DIR:-build}" && pwd)"
public_key="demo-public-key"
private_key="demo-private-key-0123456789"

step() { printf '\n==> %s\n' "$*"; }

if [[ "${KO_DEMO_SKIP_DEPS:-}" != 1 ]]; then
  step "Installing dependencies"
  bash scripts/install-deps.sh
fi

step "Building the plugin and the emulator"
cmake -S . -B "$build" -G Ninja >/dev/null
ninja -C "$build" terraform-provider-korvaneombrix korvaneombrix-emulator

step "Getting the host (built once, then cached)"
host="$(bash scripts/install-host.sh | tail -n 1)"
echo "host: $host"

work="$(mktemp -d "${TMPDIR:-/tmp}/korvaneombrix-demo.XXXXXX")"
emulator_pid=""
# Stops the emulator and removes the work directory on every exit, also on a
# failure or an interrupt; a failure shows the end of the emulator's log.
cleanup() {
  local status=$?
  if [[ -n "$emulator_pid" ]] && kill -0 "$emulator_pid" 2>/dev/null; then
    kill "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
  fi
  if [[ $status -ne 0 ]]; then
    if [[ -s "$work/emulator.log" ]]; then
      echo "--- emulator log (tail) ---" >&2
      tail -n 20 "$work/emulator.log" >&2
    fi
    echo "demo: FAILED (exit $status); the emulator is stopped" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

cat >"$work/cli.tfrc" <<EOF
provider_installation {
  dev_overrides {
    "example.com/korvane/korvaneombrix" = "$build"
  }
}
EOF
export TF_CLI_CONFIG_FILE="$work/cli.tfrc" TF_IN_AUTOMATION=1 TF_INPUT=0 CHECKPOINT_DISABLE=1
# Colours only on a terminal, so a CI log stays readable.
color=()
[[ -t 1 ]] || color=(-no-color)
unset TF_LOG TF_LOG_PATH TF_DATA_DIR

# Falls back to the provider example while the example's types are not
# yet in the provider.
types_used() { grep -hoE '^(resource|data) "korvaneombrix_[a-z_]+"' "$1"/*.tf | awk '{print $1 "." $2}' | tr -d '"' | sort -u; }
mkdir -p "$work/probe"
cp examples/provider/*.tf "$work/probe/"
schema="$(cd "$work/probe" && "$host" providers schema -json 2>/dev/null || true)"
missing=""
for t in $(types_used "$example" 2>/dev/null || true); do
  kind="${t%%.*}" name="${t#*.}"
  key=$([[ "$kind" == resource ]] && echo resource_schemas || echo data_source_schemas)
  if ! printf '%s' "$schema" | python3 -c 'import json,sys; d=json.load(sys.stdin); p=next(iter(d["provider_schemas"].values())); sys.exit(0 if sys.argv[2] in p.get(sys.argv[1], {}) else 1)' "$key" "$name"; then
    missing+=" $name"
  fi
done
if [[ -n "$missing" ]]; then
  echo "note: the provider does not have${missing} yet; showing examples/provider instead"
  example="examples/provider"
fi

step "Starting the emulator"
"$build/korvaneombrix-emulator" --addr 127.0.0.1:0 --public-key "$public_key" --private-key "$private_key" \
  >"$work/emulator.out" 2>"$work/emulator.log" &
emulator_pid=$!
base_url=""
for _ in $(seq 100); do
  base_url="$(head -n 1 "$work/emulator.out" 2>/dev/null || true)"
  [[ "$base_url" == */api/ombrix/v1.0/ ]] && break
  kill -0 "$emulator_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ "$base_url" != */api/ombrix/v1.0/ ]]; then
  echo "the emulator did not start:" >&2
  cat "$work/emulator.log" >&2
  exit 1
fi
echo "emulator: $base_url"
export KORVANE_OMBRIX_PUBLIC_KEY="$public_key" KORVANE_OMBRIX_PRIVATE_KEY="$private_key" \
  KORVANE_OMBRIX_BASE_URL="$base_url"

mkdir -p "$work/config"
# import-by-*.tf: the reference pages' import examples, not part of the configuration.
for f in "$example"/*.tf; do
  [[ "$(basename "$f")" == import-by-*.tf ]] || cp "$f" "$work/config/"
done
cd "$work/config"

host_says="$("$host" version </dev/null || true)"
step "Applying $example with ${host_says%%$'\n'*}"
"$host" apply -auto-approve -input=false "${color[@]}"

step "Outputs"
"$host" output "${color[@]}"

step "Destroying"
"$host" destroy -auto-approve -input=false "${color[@]}"

step "Done: the emulator stops now and nothing is left behind"
