#!/usr/bin/env bash
# Runs every benchmark of the build directory and prints its figures.
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
export KO_BUILD_DIR="$build_dir"
for b in startup_bench plan_roundtrip_bench codec_bench client_get_bench; do
  if [ -x "$build_dir/bench/$b" ]; then
    echo "== $b"
    "$build_dir/bench/$b"
  fi
done
