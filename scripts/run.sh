#!/usr/bin/env bash
# Installs what is missing, builds Filbrac and starts it.
# Without a display, runs it under Xvfb and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

exe="$PWD/build/release/src/app/filbrac"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe"
fi

# A bare machine has no locale of its own; show the program as its French users see it.
case "${LC_ALL:-${LANG:-C}}" in C|C.*|POSIX) export LC_ALL=fr_FR.UTF-8 ;; esac

shot_dir="$PWD/build/screenshots"
mkdir -p "$shot_dir"
shot="$shot_dir/filbrac.png"
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$app_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$exe" &
app_pid=$!
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Filbrac 1.0"' && break
  sleep 0.1
done
sleep 1.5   # let the first paint settle
import -window root "$shot"
echo "No display: Filbrac ran under Xvfb; screenshot saved to $shot"
