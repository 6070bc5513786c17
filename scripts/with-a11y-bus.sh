#!/usr/bin/env bash
# Runs a command as on a desktop with assistive technology: on a private
# session bus with the accessibility bus started, an X server (Xvfb) and Qt's
# accessibility switched on, so that Qt sends its accessible events. Needs
# dbus-run-session, at-spi2-core, xvfb-run and xprop (scripts/deps.sh installs
# them).
set -euo pipefail

if [ -z "${LUMORA_ON_A11Y_BUS:-}" ]; then
  export LUMORA_ON_A11Y_BUS=1
  # A folder of its own for the buses' sockets; the session bus inside the X
  # server, so that the services it starts, the accessibility bus among them,
  # have the display and that folder.
  runtime=$(mktemp -d)
  export XDG_RUNTIME_DIR=$runtime
  status=0
  xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@" || status=$?
  rm -rf "$runtime"
  exit "$status"
fi

# Asking for the accessibility bus's address starts it: the session bus
# starts at-spi2-core's launcher, which ends with the session bus.
address=""
for _ in $(seq 100); do
  address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
              org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ') && [ -n "$address" ] && break
  sleep 0.1
done
# The registry, which lists the applications to assistive technology, must
# run before they start: an application announces itself to it only once.
# The bus's address on the X server's root window, where a desktop session
# puts it: Qt reads it there as it starts and joins the bus at once. Asked on
# the session bus instead, the answer can come after Qt's first look, which
# then announces the application on a bus not yet joined, and never again.
if [ -n "$address" ]; then
  dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
    org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 || true
  xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$address" 2>/dev/null || true
fi

# No OpenGL: the widgets do not need it, and the GL driver keeps memory it
# never frees, which the sanitizer builds would report.
export QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
