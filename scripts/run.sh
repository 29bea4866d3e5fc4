#!/usr/bin/env bash
# Installs what is missing, builds Filbrac and starts it.
# Without a display, runs it under Xvfb and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
# The program, its data tool and the starter Data folder beside it: the tests
# and benchmarks are built by scripts/test.sh.
cmake --build --preset release --target filbrac filbrac-data filbrac-starter-data

exe="$PWD/build/release/src/app/filbrac"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe"
fi

# A bare machine has no locale of its own; show the program as its French users see it.
case "${LC_ALL:-${LANG:-C}}" in C|C.*|POSIX) export LC_ALL=fr_FR.UTF-8 ;; esac

shot_dir="$PWD/build/screenshots"
mkdir -p "$shot_dir"
shot="$shot_dir/filbrac.png"
app_pid=""
xvfb_pid=""
display_file="$(mktemp)"
cleanup() {
  for pid in $app_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -f "$display_file"
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number once it accepts
# clients: a number of our choosing could be another server's.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] || ! kill -0 "$xvfb_pid" 2>/dev/null && break
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"

"$exe" &
app_pid=$!
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Filbrac 1.0"' && break
  sleep 0.1
done
sleep 1.5   # let the first paint settle
import -window root "$shot"
echo "No display: Filbrac ran under Xvfb; screenshot saved to $shot"
