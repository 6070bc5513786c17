#!/usr/bin/env bash
# Gives the keyboard to the first visible window of the process PID, once it
# has one (up to 20 s): without a window manager, as under Xvfb, nothing else
# does, and the walks' keys go to it. Used by a11y-walk.sh and orca-walk.sh.
set -u
pid="$1"
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  if [ -n "$window" ]; then
    xdotool windowfocus "$window"
    exit 0
  fi
  sleep 0.2
done
exit 1
