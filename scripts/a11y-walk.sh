#!/usr/bin/env bash
# Runs the stand-in host with the plugin and three tasks under Xvfb on a
# private accessibility bus, and walks the panel as a screen reader does with
# scripts/a11y-walk.py, which prints what it finds. For trying the panel by
# hand, not for the test suite: installs the tools it needs itself (through
# sudo when not root), and builds the host and the plugin (BUILD_DIR, default
# build) first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

tools=(python3-pyatspi python3-gi at-spi2-core dbus-daemon dbus-bin xvfb xauth xdotool)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" > /dev/null
cmake --build "$build" -j 4 --target lumora-host LumoraSchedulerPlugin > /dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugins/settings"
# The last task is the one shown; its expression is rejected.
cat > "$work/plugins/settings/SchedulerSettings.json" <<'JSON'
[
    {"action": 1, "cron_line": "0 0 23 * * ?", "name": "Lights Off", "next_run": 0, "run": true},
    {"action": 0, "cron_line": "0 30 8 * * MON-FRI", "name": "Work profile", "next_run": 0, "run": false,
     "sub_action": "Daylight"},
    {"action": 1, "cron_line": "0 0 24 * * ?", "name": "Midnight", "next_run": 0, "run": false}
]
JSON

cat > "$work/walk.sh" <<EOF2
set -u
# An application that starts while the accessibility bus is still settling
# may fail to announce itself, and never tries again: then it is started anew.
for attempt in 1 2 3 4 5; do
  "$build/bin/lumora-host" --config "$work" --plugins "$build/plugins" > "$work/host.log" 2>&1 &
  host=\$!
  bash "$root/scripts/focus-host-window.sh" "\$host"
  /usr/bin/python3 "$root/scripts/a11y-walk.py"
  status=\$?
  kill "\$host" 2>/dev/null
  wait "\$host" 2>/dev/null
  [ "\$status" -eq 2 ] || break
done
[ "\$status" -eq 0 ] || tail -20 "$work/host.log"
exit \$status
EOF2
"$root/scripts/with-a11y-bus.sh" bash "$work/walk.sh"
