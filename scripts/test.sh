#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite.
# The exit code is the suite's. SANITIZE=1 builds with ASan+UBSan in build-asan.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"

jobs="$(nproc)"
if [ "${SANITIZE:-0}" = "1" ]; then
  build="${BUILD_DIR:-$root/build-asan}"
  extra=(-DLUMORA_SANITIZE=ON -DLUMORA_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug)
  # Ninja here and Make for the default build, so CI keeps both generators
  # working. CMake reads this only for a fresh folder: one configured before
  # (with Make, say) keeps its generator, which it could not switch anyway.
  export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
else
  build="${BUILD_DIR:-$root/build}"
  extra=()
fi

cmake -S "$root" -B "$build" "${extra[@]}"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900
