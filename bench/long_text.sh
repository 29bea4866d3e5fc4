#!/usr/bin/env bash
# Start to first painted main window, and start to the first answer to a
# click, with a 20 MiB text in the data files (a category, a product of the
# first category and a line of the list, each named by the same 20 MiB text)
# against the same data without it. The controls lay out only what they can
# show of a value, so the long text should cost little more than reading it.
# Uses the bench-only executables of bench/startup.sh; runs under Xvfb when no
# display is set.
#
# Usage: bench/long_text.sh [build-dir]    (default: build/release)
#   RUNS starts of each (default 10). The build folder must be configured with
#   -DFILBRAC_BUILD_BENCH=ON; the targets are built if needed. Needs hyperfine.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${RUNS:-10}"

if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$0" "$@"
fi

cmake --build "$build" --target filbrac_firstpaint filbrac_firstclick >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for case in plain long; do
  mkdir -p "$work/$case"
  cp "$build/bench/filbrac_firstpaint" "$build/bench/filbrac_firstclick" "$work/$case/"
  cp -r "$root/tests/ui/fixtures/Data" "$work/$case/Data"
done
python3 - "$work/long/Data" <<'EOF2'
import sys
folder = sys.argv[1]
name = ("Abricots secs " * (20 * 1024 * 1024 // 14 + 1))[: 20 * 1024 * 1024]
head = '<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>'
text = lambda n, w: f'<FIELD attrname="{n}" fieldtype="string" WIDTH="{w}"/>'
money = '<FIELD attrname="Prix" fieldtype="r8" SUBTYPE="Money"/>'
files = {
    "Categories.xml": head + text("Categories", 30) + '</FIELDS><PARAMS/></METADATA><ROWDATA>'
        f'<ROW Categories="Boissons"/><ROW Categories="Z{name}"/></ROWDATA></DATAPACKET>',
    "Produits.xml": head + text("Categories", 30) + text("Produits", 50) + money + '</FIELDS><PARAMS/></METADATA><ROWDATA>'
        f'<ROW Categories="Boissons" Produits="{name}" Prix="0.5"/><ROW Categories="Boissons" Produits="Eau" Prix="0.5"/>'
        '</ROWDATA></DATAPACKET>',
    "Courses.xml": head + text("Categories", 30) + text("Produits", 50) + money
        + '<FIELD attrname="Qte" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA>'
        f'<ROW Categories="Boissons" Produits="{name}" Prix="0.5" Qte="2"/></ROWDATA></DATAPACKET>',
}
for file, content in files.items():
    with open(f"{folder}/{file}", "w", encoding="latin-1") as out:
        out.write(content)
EOF2
export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8

hyperfine -N --runs "$runs" --warmup 1 --style basic \
  --command-name "first paint, fixture data" "$work/plain/filbrac_firstpaint" \
  --command-name "first paint, 20 MiB name" "$work/long/filbrac_firstpaint" \
  --command-name "first click answer, fixture data" "$work/plain/filbrac_firstclick" \
  --command-name "first click answer, 20 MiB name" "$work/long/filbrac_firstclick"
