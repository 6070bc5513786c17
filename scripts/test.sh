#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite
# through the presets of CMakePresets.json, which hold each build's folder,
# generator, options and test environment. The exit code is the suite's.
# SANITIZE=1 uses the preset asan (ASan+UBSan, Ninja, build-asan) and runs the
# whole suite; SANITIZE=thread the preset tsan (ThreadSanitizer, build-tsan),
# which runs the tests of the parts that run threads or load plugins.
# JOBS sets the number of parallel build and test jobs (default: every core);
# BUILD_DIR another folder for the chosen preset.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"

jobs="${JOBS:-$(nproc)}"
case "${SANITIZE:-0}" in
  0) preset=default folder=build ;;
  1) preset=asan folder=build-asan ;;
  thread) preset=tsan folder=build-tsan ;;
  *)
    echo "SANITIZE is 1 (ASan+UBSan) or thread (ThreadSanitizer), not '${SANITIZE}'" >&2
    exit 2
    ;;
esac
build="${BUILD_DIR:-$root/$folder}"

# A folder configured before keeps its generator, which CMake could not
# switch anyway (the presets' Ninja and Make are for fresh folders).
generator=()
if [ -f "$build/CMakeCache.txt" ]; then
  made_with="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")"
  if [ -n "$made_with" ]; then generator=(-G "$made_with"); fi
fi

cd "$root"
cmake --preset "$preset" -B "$build" "${generator[@]}"
if [ -n "${BUILD_DIR:-}" ]; then
  # The build presets know only their own folder; this one is another.
  cmake --build "$build" -j "$jobs"
else
  cmake --build --preset "$preset" -j "$jobs"
fi
ctest --preset "$preset" --test-dir "$build" -j "$jobs"
