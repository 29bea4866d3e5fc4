#!/usr/bin/env bash
# Runs a program on a private X display at 96 dpi with the openbox window
# manager, in a fresh home folder, so that it sees the frames and hints a
# desktop's window manager gives its windows. The screen is 1024x868 unless
# FILBRAC_WM_SCREEN gives another size (WIDTHxHEIGHT).
#
# Usage: tests/support/with_window_manager.sh program [arguments...]
set -euo pipefail

if [ -z "${FILBRAC_WM_STAGE:-}" ]; then
  FILBRAC_WM_STAGE=display exec xvfb-run -a -s "-screen 0 ${FILBRAC_WM_SCREEN:-1024x868}x24 -dpi 96" "$0" "$@"
fi

command -v openbox >/dev/null || { echo "openbox not found (scripts/install-deps.sh)" >&2; exit 1; }
home="$(mktemp -d)"
openbox_pid=""
cleanup() {
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" openbox --sm-disable >/dev/null 2>&1 &
openbox_pid=$!
# Ready once it names itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

HOME="$home" QT_QPA_PLATFORM=xcb "$@"
