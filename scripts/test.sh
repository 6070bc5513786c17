#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite.
# The exit code is the suite's. SANITIZE=1 builds with ASan+UBSan in
# build-asan and runs the whole suite; SANITIZE=thread builds with
# ThreadSanitizer in build-tsan and runs the tests of the parts that run
# threads or load plugins (labels scheduler, view, plugin and host).
# JOBS sets the number of parallel build and test jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"

jobs="${JOBS:-$(nproc)}"
select=()
case "${SANITIZE:-0}" in
  0)
    build="${BUILD_DIR:-$root/build}"
    extra=()
    ;;
  1)
    build="${BUILD_DIR:-$root/build-asan}"
    extra=(-DLUMORA_SANITIZE=ON -DLUMORA_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug)
    # Ninja here and Make for the default build, so CI keeps both generators
    # working. CMake reads this only for a fresh folder: one configured before
    # (with Make, say) keeps its generator, which it could not switch anyway.
    export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
    ;;
  thread)
    build="${BUILD_DIR:-$root/build-tsan}"
    extra=(-DLUMORA_SANITIZE=thread -DLUMORA_BUILD_BENCHMARKS=OFF -DLUMORA_BUILD_FUZZERS=OFF
           -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # Qt comes from Debian, not built with ThreadSanitizer: what happens inside
    # its libraries is left unchecked, and tsan.supp holds the one report that
    # its invisible event-queue lock causes (a queued functor's hand-over).
    # Nothing of the project's own is suppressed: any other report fails.
    export TSAN_OPTIONS="${TSAN_OPTIONS:-ignore_noninstrumented_modules=1:halt_on_error=1:suppressions=$root/scripts/tsan.supp}"
    select=(-L '^(scheduler|view|plugin|host)$')
    ;;
  *)
    echo "SANITIZE is 1 (ASan+UBSan) or thread (ThreadSanitizer), not '${SANITIZE}'" >&2
    exit 2
    ;;
esac

cmake -S "$root" -B "$build" "${extra[@]}"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900 "${select[@]}"
