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
#   RUNS starts of each (default 30), in ROUNDS interleaved rounds (default 6).
#   The build folder must be configured with -DFILBRAC_BUILD_BENCH=ON; the three
#   targets are built if needed. Needs hyperfine and /usr/bin/time
#   (scripts/install-deps.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${RUNS:-30}"
rounds="${ROUNDS:-6}"
runs_per_round=$(( (runs + rounds - 1) / rounds ))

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
# In rounds, each running the three a few times in turn, the order reversed
# from one round to the next: on a shared machine the speed drifts over a
# run, and timing each executable in one block would charge the drift to it.
commands=(empty-window ./empty_window_firstpaint filbrac ./filbrac_firstpaint filbrac-click ./filbrac_firstclick)
round_args() {
  local order=(0 2 4)
  [ $(($1 % 2)) -eq 1 ] && order=(4 2 0)
  for i in "${order[@]}"; do printf '%s\n' --command-name "${commands[i]}" "${commands[i + 1]}"; done
}
for _ in 1 2 3; do ./empty_window_firstpaint; ./filbrac_firstpaint; ./filbrac_firstclick; done >/dev/null 2>&1
for ((round = 0; round < rounds; round++)); do
  mapfile -t args < <(round_args "$round")
  hyperfine -N --runs "$runs_per_round" --style none --export-json "$work/round-$round.json" "${args[@]}" \
    >/dev/null 2>"$work/hyperfine.log" || { cat "$work/hyperfine.log" >&2; exit 1; }
done

# Peak resident memory in KiB: the median of several runs.
peak() {
  for _ in 1 2 3 4 5 6 7; do /usr/bin/time -f '%M' "$1" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 4p
}
empty_kib=$(peak ./empty_window_firstpaint)
filbrac_kib=$(peak ./filbrac_firstpaint)

python3 - "$empty_kib" "$filbrac_kib" "$work"/round-*.json <<'EOF2'
import json, statistics, sys
empty_kib, filbrac_kib = int(sys.argv[1]), int(sys.argv[2])
times = {}
for path in sys.argv[3:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
median = {command: statistics.median(t) for command, t in times.items()}
empty, filbrac, click = median["empty-window"], median["filbrac"], median["filbrac-click"]
print(f"{len(times['filbrac'])} starts each, in {len(sys.argv) - 3} interleaved rounds")
print(f"start to first paint (median): empty window {empty*1000:.1f} ms, "
      f"filbrac {filbrac*1000:.1f} ms, ratio {filbrac / empty:.2f} (goal <= 1.15)")
print(f"peak memory (median RSS):      empty window {empty_kib/1024:.1f} MiB, "
      f"filbrac {filbrac_kib/1024:.1f} MiB, ratio {filbrac_kib / empty_kib:.2f} (goal <= 1.30)")
print(f"start to first click answer:   empty window {empty*1000:.1f} ms, "
      f"filbrac {click*1000:.1f} ms, ratio {click / empty:.2f}")
EOF2
