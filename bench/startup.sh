#!/usr/bin/env bash
# Start to first painted main window, and peak memory, of Filbrac against an
# empty Qt Widgets window started the same way (goals: at most 1.15x the time,
# 1.3x the memory); also start to the first answer to a click, the categories
# editor painted after a click on "Liste des catégories", against the same
# empty window. The executables are bench-only builds that quit right after
# that paint (bench/first_paint_hook.cpp, bench/first_click_hook.cpp); the
# program itself is unchanged. Runs under Xvfb when no display is set.
#
# Usage: bench/startup.sh [build-dir]    (default: build/release)
#   The build folder must be configured with -DFILBRAC_BUILD_BENCH=ON; the two
#   targets are built if needed. Needs hyperfine and /usr/bin/time
#   (scripts/install-deps.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${RUNS:-30}"

if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$0" "$@"
fi

cmake --build "$build" --target filbrac_firstpaint filbrac_firstclick empty_window_firstpaint >/dev/null

# The program folder is also the working folder, with the starter data beside the executable.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build/bench/filbrac_firstpaint" "$build/bench/filbrac_firstclick" "$build/bench/empty_window_firstpaint" "$work/"
if [ -d "$build/src/app/Data" ]; then
  cp -r "$build/src/app/Data" "$work/Data"
  data="starter data ($build/src/app/Data)"
else
  cp -r "$root/tests/ui/fixtures/Data" "$work/Data"
  data="test fixture data (no starter Data folder in $build/src/app)"
fi
cd "$work"
export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8

echo "Data: $data"
hyperfine --warmup 3 --runs "$runs" --style basic --export-json "$work/times.json" \
  --command-name empty-window ./empty_window_firstpaint \
  --command-name filbrac ./filbrac_firstpaint \
  --command-name filbrac-click ./filbrac_firstclick

# Peak resident memory in KiB: the median of several runs.
peak() {
  for _ in 1 2 3 4 5 6 7; do /usr/bin/time -f '%M' "$1" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 4p
}
empty_kib=$(peak ./empty_window_firstpaint)
filbrac_kib=$(peak ./filbrac_firstpaint)

python3 - "$work/times.json" "$empty_kib" "$filbrac_kib" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
empty, filbrac, click = results["empty-window"], results["filbrac"], results["filbrac-click"]
empty_kib, filbrac_kib = int(sys.argv[2]), int(sys.argv[3])
time_ratio = filbrac["median"] / empty["median"]
mem_ratio = filbrac_kib / empty_kib
print()
print(f"start to first paint (median): empty window {empty['median']*1000:.1f} ms, "
      f"filbrac {filbrac['median']*1000:.1f} ms, ratio {time_ratio:.2f} (goal <= 1.15)")
print(f"peak memory (median RSS):      empty window {empty_kib/1024:.1f} MiB, "
      f"filbrac {filbrac_kib/1024:.1f} MiB, ratio {mem_ratio:.2f} (goal <= 1.30)")
print(f"start to first click answer:   empty window {empty['median']*1000:.1f} ms, "
      f"filbrac {click['median']*1000:.1f} ms, ratio {click['median'] / empty['median']:.2f}")
EOF
