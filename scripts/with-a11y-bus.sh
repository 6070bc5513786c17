#!/usr/bin/env bash
# Runs a command as on a desktop with assistive technology: on a private
# session bus with the accessibility bus started, an X server (Xvfb) and Qt's
# accessibility switched on, so that Qt sends its accessible events. Needs
# dbus-run-session, at-spi2-core and xvfb-run (scripts/deps.sh installs them).
set -euo pipefail

if [ -z "${LUMORA_ON_A11Y_BUS:-}" ]; then
  export LUMORA_ON_A11Y_BUS=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true; rm -rf "$runtime"' EXIT

# The accessibility bus answers once the launcher has it running.
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done

export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
