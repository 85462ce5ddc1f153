#!/usr/bin/env bash
# Builds every target under a sanitizer in a build directory of its own and runs the
# tests there (all but the end-to-end ones, which need the host):
#   asan: AddressSanitizer with UndefinedBehaviorSanitizer, float-cast-overflow included;
#   tsan: ThreadSanitizer.
# Any report fails the run. Usage: sanitize.sh asan|tsan [build-dir] [ctest args...]
# JOBS (default: the number of processors) bounds the parallel compile jobs.
set -euo pipefail
kind=${1:?usage: sanitize.sh asan|tsan [build-dir] [ctest args...]}
dir=${2:-build-$kind}
shift $(($# < 2 ? $# : 2))
here=$(cd "$(dirname "$0")/.." && pwd)
supp=$here/tests/sanitizers

case "$kind" in
  asan)
    flags="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$supp/lsan.supp:print_suppressions=0}
    extra=()
    ;;
  tsan)
    flags="-fsanitize=thread"
    # gRPC, protobuf and abseil are not built with ThreadSanitizer: linked as shared libraries,
    # their own accesses are left out of the reports.
    extra=(-DKO_STATIC_GRPC=OFF)
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp}
    ;;
  *)
    echo "sanitize.sh: unknown sanitizer '$kind' (asan or tsan)" >&2
    exit 2
    ;;
esac
flags="$flags -fno-omit-frame-pointer -g"

# CMake's own calls need ninja itself, not a wrapper that adds options.
make_program=$(command -v /usr/bin/ninja || command -v ninja)
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_MAKE_PROGRAM="$make_program" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" "${extra[@]}" >/dev/null
ninja -C "$dir" -j "${JOBS:-$(nproc)}"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -LE 'e2e|fuzz' "$@"
