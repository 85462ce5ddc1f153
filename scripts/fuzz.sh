#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, float-cast-overflow included) in a build directory of
# their own and runs each for a bounded time, starting from its seed corpus.
#   fuzz.sh [seconds per target] [build dir] [target...]
# Exits 77 (a skip for ctest) when clang or libFuzzer is missing.
set -euo pipefail
seconds=${1:-60}
dir=${2:-build-fuzz}
shift $(($# < 2 ? $# : 2))
here=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is not installed (scripts/install-deps.sh installs it); skipped" >&2
  exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' >"$probe/p.cc"
if ! clang++ -fsanitize=fuzzer "$probe/p.cc" -o "$probe/p" 2>/dev/null; then
  echo "fuzz.sh: clang++ has no libFuzzer runtime (libclang-rt-dev); skipped" >&2
  exit 77
fi

flags="-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
make_program=$(command -v /usr/bin/ninja || command -v ninja)
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKO_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
fi
ninja -C "$dir" fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/tests/fuzz/fuzz_*.cc; do targets+=("$(basename "$f" .cc)"); done
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in "${targets[@]}"; do
  work="$dir/corpus/$t"
  mkdir -p "$work" "$dir/crashes"
  echo "== $t: ${seconds}s"
  # New inputs go to the work corpus; the seeds in the tree are only read.
  if ! "$dir/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$dir/crashes/$t-" \
    "$work" "$here/tests/fuzz/corpus/$t" 2>"$dir/$t.log"; then
    echo "FAILED: $t (log $dir/$t.log, inputs in $dir/crashes/)" >&2
    tail -n 40 "$dir/$t.log" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$dir/$t.log" | tail -n 2
  fi
done
exit $status
