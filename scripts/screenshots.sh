#!/usr/bin/env bash
# Makes the README's pictures: docs/host-screenshot.png (the walk-through's
# task counting down to 23:00) and the task editor with an explained and with
# a rejected expression, each in the light and the dark theme, as
# docs/editor-{description,diagnosis}-{light,dark}.png. Builds the host and the
# plugin first (BUILD_DIR, default build) and runs the host under Xvfb, each
# picture from a settings file written for it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"

build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build"
cmake --build "$build" -j "$(nproc)" --target lumora-host LumoraSchedulerPlugin

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The task list of one picture; the last task is the one shown. In
# "description" it runs and its next run (1 µs after 1970) was missed, so the
# restore runs it once and "Last run:" has a time to show.
settings() {
  case "$1" in
    walk-through)
      cat <<'JSON'
[
    {"action": 2, "cron_line": "0 0 20 * * ?", "name": "Rainbow", "next_run": 0, "run": false,
     "sub_action": "Static rainbow"},
    {"action": 1, "cron_line": "0 0 23 * * ?", "name": "Lights Off", "next_run": 0, "run": true}
]
JSON
      ;;
    description)
      cat <<'JSON'
[
    {"action": 1, "cron_line": "0 0 23 * * ?", "name": "Lights off", "next_run": 0, "run": false},
    {"action": 0, "cron_line": "0 0 12 * * MON-FRI", "name": "Lunch break: daylight on every desk",
     "next_run": 1, "run": true, "sub_action": "Daylight"}
]
JSON
      ;;
    diagnosis)
      cat <<'JSON'
[
    {"action": 1, "cron_line": "0 0 23 * * ?", "name": "Lights off", "next_run": 0, "run": false},
    {"action": 1, "cron_line": "0 0 24 * * ?", "name": "Midnight lights off", "next_run": 0, "run": false}
]
JSON
      ;;
  esac
}

# shot PICTURE TASKS [host options...]: a configuration folder of its own for
# each picture, since the host saves the tasks as it runs them.
shot() {
  local picture="$1" tasks="$2"
  shift 2
  mkdir -p "$work/$picture/plugins/settings"
  settings "$tasks" > "$work/$picture/plugins/settings/SchedulerSettings.json"
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/lumora-host" "$@" \
    --config "$work/$picture" --plugins "$build/plugins" \
    --screenshot "$root/docs/$picture.png" --quit-after 3.5 > /dev/null
  echo "Written: docs/$picture.png"
}

shot host-screenshot walk-through
for tasks in description diagnosis; do
  shot "editor-$tasks-light" "$tasks"
  shot "editor-$tasks-dark" "$tasks" --dark
done
