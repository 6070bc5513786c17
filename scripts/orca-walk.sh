#!/usr/bin/env bash
# What a screen reader says on one fixed walk through the scheduler panel:
# runs the screen reader (Orca) with the speech server (speech-dispatcher)
# on its dummy output, which logs each text instead of playing it, on a
# private session and accessibility bus under Xvfb, starts the stand-in host
# with the plugin, walks the panel with scripts/orca-walk.py and checks the
# spoken text. Prints each step with the lines spoken; the exit code is 0
# when every check held.
#
# Installs what it needs through scripts/deps.sh --speech and builds the host
# and the plugin (BUILD_DIR, default build) first. WALK_OUTPUT names a file
# that gets a copy of what it prints. With ORCA_WALK_OPTIONAL=1 (CI) a
# machine on which the packages do not install skips the walk, saying so,
# and exits 0.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if ! bash "$root/scripts/deps.sh" --speech; then
  if [ "${ORCA_WALK_OPTIONAL:-0}" = 1 ]; then
    echo "orca walk: SKIPPED: the screen reader's packages did not install here"
    exit 0
  fi
  exit 1
fi

build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" > /dev/null
cmake --build "$build" -j "${JOBS:-4}" --target lumora-host LumoraSchedulerPlugin > /dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config/speech-dispatcher" "$work/speech" "$work/host/plugins/settings"
# The speech server's own configuration, for this walk alone: the dummy
# output on ALSA's null device, every text logged.
cat > "$work/config/speech-dispatcher/speechd.conf" <<CONF
LogLevel 5
LogDir "$work/speech"
AddModule "dummy" "sd_dummy"
DefaultModule dummy
AudioOutputMethod "alsa"
AudioALSADevice "null"
CONF

cat > "$work/inner.sh" <<EOF
set -u
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
log="$work/speech/speech-dispatcher.log"
orca --replace > "$work/orca.log" 2>&1 &
orca=\$!
for _ in \$(seq 150); do
  grep -q "Screen reader on" "\$log" 2>/dev/null && break
  sleep 0.2
done
status=0
# One host per phase, each on its own task file.
phase() {
  "$build/bin/lumora-host" --config "$work/host" --plugins "$build/plugins" > "$work/host-\$1.log" 2>&1 &
  host=\$!
  bash "$root/scripts/focus-host-window.sh" "\$host"
  /usr/bin/python3 "$root/scripts/orca-walk.py" "\$log" "\$1" "$work/speech/seen" || status=1
  kill "\$host" 2>/dev/null
  wait "\$host" 2>/dev/null
}
printf '[{"name": "Morning", "cron_line": "0 30 7 * * ?", "action": 1, "run": true' \
  > "$work/host/plugins/settings/SchedulerSettings.json"
phase damaged
cat > "$work/host/plugins/settings/SchedulerSettings.json" <<'JSON'
[
  {"action": 1, "cron_line": "0 30 7 * * ?", "name": "Morning", "next_run": 0, "run": true},
  {"action": 1, "cron_line": "0 0 23 * * ?", "name": "Night", "next_run": 0, "run": false},
  {"action": 1, "cron_line": "0 0 19 * * ?", "name": "Evening", "next_run": 0, "run": false}
]
JSON
phase tasks
kill "\$orca" 2>/dev/null
wait "\$orca" 2>/dev/null
# The speech server was started by the screen reader and outlives it.
pidfile="\$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid"
[ -f "\$pidfile" ] && kill "\$(cat "\$pidfile")" 2>/dev/null
exit \$status
EOF

status=0
if [ -n "${WALK_OUTPUT:-}" ]; then
  "$root/scripts/with-a11y-bus.sh" bash "$work/inner.sh" 2>/dev/null | tee "$WALK_OUTPUT" || status=$?
else
  "$root/scripts/with-a11y-bus.sh" bash "$work/inner.sh" 2>/dev/null || status=$?
fi
if [ "$status" -eq 0 ]; then echo "orca walk: passed"; else echo "orca walk: FAILED"; fi
exit "$status"
