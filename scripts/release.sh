#!/usr/bin/env bash
# Builds the release: an optimised plugin binary in a build directory of its own, its hot code
# laid out first from traced runs of that same binary (scripts/hot-text.sh: needs valgrind and a
# host), stripped, with its debug information kept beside it in <binary>.debug (linked by
# .gnu_debuglink, not shipped), then dist/ in the registries' layout: one zip per platform, the
# manifest and SHA256SUMS.
#
#   scripts/release.sh            # KO_RELEASE_BUILD_DIR (build-release-opt), KO_DIST_DIR (dist)
#   KO_HOST_BIN=/path/to/tofu scripts/release.sh   # the host the traces run through
#   KO_HOT_TEXT=0 scripts/release.sh   # without the hot code layout (more resident memory)
#   KO_HOT_TEXT=1 scripts/release.sh   # fails when the layout cannot be made
#
# By default (KO_HOT_TEXT unset) the layout is left out, with one warning, when valgrind is not
# installed or no host is at hand (KO_HOST_BIN, else scripts/install-host.sh, which needs Go to
# build one the first time).
#
# Platforms: this machine's own (linux_amd64 here). Debian's cross toolchain and arm64 libraries
# are not set up, so linux_arm64 is not built (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KO_RELEASE_BUILD_DIR:-build-release-opt}
dist=${KO_DIST_DIR:-dist}
version=$(tr -d '[:space:]' <VERSION)
name=terraform-provider-korvaneombrix
target=$(python3 -c 'import sys; sys.path.insert(0, "scripts"); import package; print(package.host_platform())')
# CMake's own probes call the build tool with options a -j-adding wrapper breaks: prefer the real one.
make_program=$(command -v /usr/bin/ninja || command -v ninja)

# -O2 with debug information, unused sections dropped at link time; NDEBUG as in any release.
sections="-ffunction-sections -fdata-sections"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_MAKE_PROGRAM="$make_program" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG $sections" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -g -DNDEBUG $sections" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Wl,--gc-sections -Wl,-O1" -DKO_HOT_TEXT_SCRIPT= >/dev/null
# Why the hot code layout is left out, if it is: empty when valgrind and a host are at hand.
hot_text=${KO_HOT_TEXT:-auto}
without=""
if [[ "$hot_text" == 0 ]]; then
  without="KO_HOT_TEXT=0"
elif ! command -v valgrind >/dev/null; then
  without="valgrind is not installed (make deps installs it)"
elif [[ -n "${KO_HOST_BIN:-}" ]]; then
  command -v "$KO_HOST_BIN" >/dev/null ||
    { echo "release: KO_HOST_BIN=$KO_HOST_BIN is not an executable" >&2; exit 1; }
else
  # A first host build takes minutes; its messages go to a log, the path it prints is the host.
  cached="${XDG_CACHE_HOME:-$HOME/.cache}/korvaneombrix/host"
  if [[ ! -e "$cached" ]] && { command -v go || [[ -x /usr/local/go/bin/go ]]; } >/dev/null; then
    echo "release: building a host for the hot code traces (scripts/install-host.sh, minutes the" \
      "first time; KO_HOST_BIN names one, KO_HOT_TEXT=0 goes without)" >&2
  fi
  if KO_HOST_BIN=$(bash scripts/install-host.sh 2>"$build_dir/install-host.log" | tail -n 1) &&
    [[ -n "$KO_HOST_BIN" ]]; then
    export KO_HOST_BIN
  else
    without="no host to trace through (scripts/install-host.sh failed: $build_dir/install-host.log)"
  fi
fi
if [[ -n "$without" && "$hot_text" == 1 ]]; then
  echo "release: the hot code layout cannot be made (KO_HOT_TEXT=1): $without" >&2
  exit 1
fi

if [[ -n "$without" ]]; then
  ninja -C "$build_dir" "$name"
  echo "release: WARNING: built without the hot code layout: $without; the plugin keeps about" \
    "3.5 MiB more code resident per process (14.5 MiB instead of 11 after start-up, docs/performance.md)" >&2
else
  # Traced as built, then linked again with the script made from the traces; the link fails the
  # release when most of the script does not match.
  ninja -C "$build_dir" "$name" korvaneombrix-emulator
  hot="$(cd "$build_dir" && pwd)/hot_text.ld"
  bash scripts/hot-text.sh "$build_dir" "$hot" ||
    { echo "release: tracing the plugin for the hot code layout failed (above; host $KO_HOST_BIN);" \
        "KO_HOT_TEXT=0 releases without it" >&2; exit 1; }
  cmake -S . -B "$build_dir" -DKO_HOT_TEXT_SCRIPT="$hot" >/dev/null
  linked="$(ninja -C "$build_dir" "$name")" || { printf '%s\n' "$linked" >&2; exit 1; }
  python3 scripts/hot_text.py --check "$build_dir/$name.map" "$hot" 90
fi

stage="$build_dir/release"
rm -rf "$stage"
mkdir -p "$stage"
bin="$stage/${name}_v$version"
objcopy --only-keep-debug "$build_dir/$name" "$bin.debug"
(cd "$stage" && objcopy --strip-all --add-gnu-debuglink="${name}_v$version.debug" \
  "../$name" "${name}_v$version")

rm -rf "$dist"
python3 scripts/package.py --binary "$bin" --version "$version" --target "$target" --out-dir "$dist" >/dev/null
echo "release $version ($target):"
echo "  binary  $bin ($(stat -c %s "$bin") bytes; debug information: $bin.debug, $(stat -c %s "$bin.debug") bytes)"
for f in "$dist"/*; do
  echo "  dist    $f ($(stat -c %s "$f") bytes)"
done
