#!/usr/bin/env bash
# Starts the program on a private X display and session bus with the
# accessibility bus running, opens each of its windows in turn through the
# buttons' accessible actions and reads each as a screen reader does: fails
# when a control that takes the focus, a table or a picture has no name, or a
# hidden control is exposed.
#
# Usage: scripts/check-accessibility.sh [build-dir]    (default: build/dev)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/dev}" && pwd)"

# A display and a session bus of our own, whatever the machine has.
case "${FILBRAC_A11Y_STAGE:-}" in
  "") FILBRAC_A11Y_STAGE=display exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$0" "$build" ;;
  display) FILBRAC_A11Y_STAGE=bus exec dbus-run-session -- "$0" "$build" ;;
esac

launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher="$candidate" && break
done
[ -n "$launcher" ] || { echo "at-spi-bus-launcher not found (install at-spi2-core)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$launcher" --launch-immediately >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done

# The program as it starts, but for its first report progress window, which
# waits for its cancel so that it can be read (tests/accessibility).
cp "$build/tests/accessibility/filbrac-a11y-host" "$work/filbrac"
if [ -d "$build/src/app/Data" ]; then
  cp -r "$build/src/app/Data" "$work/Data"
else
  cp -r "$root/tests/ui/fixtures/Data" "$work/Data"
fi
# A list of one line, so that printing it shows the progress window.
cp "$root/tests/accessibility/Data/Courses.xml" "$work/Data/Courses.xml"

cd "$work"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 ./filbrac &
pids+=($!)

# Debian's own interpreter, which python3-pyatspi installs into, even when
# another python3 comes first on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" "$root/tests/accessibility/read_windows.py" 30
