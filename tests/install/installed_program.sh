#!/usr/bin/env bash
# The installed program, as a user meets it: installed into the build's own
# prefix and started from there under Xvfb with a fresh home folder. Its
# starter data appears in the user's data folder, a list line added and saved
# lands in that folder's Courses.xml, and nothing is written beside the
# installed executable.
#
# Usage: installed_program.sh BUILD_DIR PREFIX BIN_DIR
set -euo pipefail

build="$1"
prefix="$2"
bindir="$3"

# Always on a display of its own, without a window manager, even from a desktop session.
if [ -z "${FILBRAC_ON_TEST_DISPLAY:-}" ]; then
  export FILBRAC_ON_TEST_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -nolisten tcp" bash "$0" "$@"
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls a condition for up to 20 s.
wait_for() {
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

rm -rf "$prefix"
cmake --install "$build" >/dev/null
[ -x "$bindir/filbrac" ] || fail "no installed filbrac in $bindir"

work="$(mktemp -d)"
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=xcb
data="$HOME/.local/share/filbrac/Data"
find "$prefix" -printf '%p %s %T@\n' | sort >"$work/prefix-before"

# Started from another folder, as a menu entry starts it.
(cd "$work" && exec "$bindir/filbrac") >"$work/filbrac.log" 2>&1 &
app_pid=$!

window_up() { window="$(xdotool search --onlyvisible --name '^Filbrac 1\.0$' 2>/dev/null | head -n1)" && [ -n "$window" ]; }
wait_for window_up || { cat "$work/filbrac.log" >&2; fail "the main window did not show"; }

for file in Categories.xml Produits.xml Courses.xml; do
  [ -s "$data/$file" ] || fail "no starter $file in $data"
done
grep -q 'Categories="Fruits"' "$data/Categories.xml" || fail "the starter catalogue lacks Fruits"
grep -q '<ROW ' "$data/Courses.xml" && fail "the starter list is not empty"

sleep 1   # the first paint and the starter data's loading
# Window coordinates of the client area (no window manager): "Ajouter à ma
# liste de courses" adds the current product, Pommes, and opens its quantity;
# "Enregistrer" saves the list.
xdotool mousemove --window "$window" 496 202 click 1
sleep 0.5
xdotool type --delay 50 3
sleep 0.3
xdotool mousemove --window "$window" 221 718 click 1

saved() { grep -q 'Produits="Pommes"[^>]*Qte="3"' "$data/Courses.xml"; }
wait_for saved || { cat "$data/Courses.xml" >&2; echo >&2; cat "$work/filbrac.log" >&2; fail "the list line did not land in $data/Courses.xml"; }

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

find "$prefix" -printf '%p %s %T@\n' | sort >"$work/prefix-after"
diff -u "$work/prefix-before" "$work/prefix-after" >&2 || fail "something was written in the install prefix"
[ "$(find "$data" -mindepth 1 | wc -l)" -eq 3 ] || { ls -la "$data" >&2; fail "stray files in $data"; }
