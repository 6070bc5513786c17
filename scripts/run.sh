#!/usr/bin/env bash
# Installs what is missing, builds the stand-in host and the Scheduler plugin,
# and starts lumora-host with the freshly built plugin. Every argument is passed
# on to lumora-host (try --help). BUILD_DIR chooses the build folder (default
# build). Without a display the host runs offscreen and prints what happens;
# Ctrl+C stops it cleanly.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"

build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build"
cmake --build "$build" -j "$(nproc)" --target lumora-host LumoraSchedulerPlugin
exec "$build/bin/lumora-host" --plugins "$build/plugins" "$@"
