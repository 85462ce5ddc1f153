#!/usr/bin/env bash
# Writes the linker script that lays out the plugin's hot code first (scripts/hot_text.py): traces
# the plugin of a build under callgrind through a real host's validate, apply, plan and destroy
# against the emulator. The script fits the build it was traced from; scripts/release.sh makes one
# for each release and links with it (-DKO_HOT_TEXT_SCRIPT=<file>).
# Needs valgrind and a built tree. Usage: hot-text.sh [build-dir] [out.ld (<build-dir>/hot_text.ld)]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-$build/hot_text.ld}
command -v valgrind >/dev/null || { echo "hot-text.sh: valgrind is needed" >&2; exit 2; }
host=${KO_HOST_BIN:-$(bash "$here/scripts/install-host.sh" | tail -1)}
work=$(mktemp -d)
trap 'kill "${emu_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# The plugin linked once more, with a map of where each input section went: its link command
# alone (no post-build step), without any hot-text script or map it was linked with.
link=$(cd "$build" && ninja -t commands terraform-provider-korvaneombrix | tail -1)
link=${link#: && }
link=${link%% && *}
link=$(sed -E 's/ -Wl,-(T,|Map=)[^ ]*//g' <<<"$link")
(cd "$build" && eval "${link/ -o terraform-provider-korvaneombrix / -o $work/plugin -Wl,-Map=$work/plugin.map }")

mkdir -p "$work/overrides" "$work/cfg" "$work/traces"
cat >"$work/overrides/terraform-provider-korvaneombrix" <<EOF
#!/bin/sh
exec valgrind -q --tool=callgrind --dump-instr=yes --demangle=no --compress-pos=no \
  --compress-strings=no --callgrind-out-file=$work/traces/cg.%p $work/plugin "\$@"
EOF
chmod +x "$work/overrides/terraform-provider-korvaneombrix"
cat >"$work/cli.tfrc" <<EOF
provider_installation {
  dev_overrides { "example.com/korvane/korvaneombrix" = "$work/overrides" }
  direct {}
}
EOF
cp "$here"/tests/e2e/configs/minimal-objects/*.tf "$work/cfg/"

"$build/korvaneombrix-emulator" --quiet >"$work/emulator.out" &
emu_pid=$!
for _ in $(seq 50); do [ -s "$work/emulator.out" ] && break; sleep 0.1; done
export TF_CLI_CONFIG_FILE="$work/cli.tfrc" TF_VAR_with_roles=2 \
  KORVANE_OMBRIX_PUBLIC_KEY=demo-public-key KORVANE_OMBRIX_PRIVATE_KEY=demo-private-key \
  KORVANE_OMBRIX_BASE_URL=$(head -1 "$work/emulator.out")
cd "$work/cfg"
for step in "validate" "apply -input=false -auto-approve" "plan -input=false" \
  "destroy -input=false -auto-approve"; do
  # shellcheck disable=SC2086
  "$host" $step -no-color >"$work/host.out" 2>&1 ||
    { cat "$work/host.out" >&2; exit 1; }
done
python3 "$here/scripts/hot_text.py" "$work/plugin" "$work/plugin.map" "$out" "$work"/traces/cg.*
