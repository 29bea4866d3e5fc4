#!/usr/bin/env bash
# Whole-process cost of a large products file: `filbrac-data resave tproduits`
# (load and safe save) against parse_inplace_baseline, a process that reads
# the file in one go, parses it in place with pugixml and touches every
# attribute; and the peak memory of `filbrac-data dump tproduits` against that
# same process. Two generated files of 100,000 products: without history, and
# with each product changed once (200,000 slots, 100,000 change-log entries).
# Goals: at most 1.5x, both files, both measures.
#
# Usage: bench/data_files.sh [build-dir]    (default: build/release)
#   The build folder must be configured with -DFILBRAC_BUILD_BENCH=ON; the two
#   executables are built if needed. Needs hyperfine, /usr/bin/time and python3.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${RUNS:-15}"

cmake --build "$build" --target filbrac-data parse_inplace_baseline >/dev/null
tool="$build/src/app/filbrac-data"
baseline="$build/bench/parse_inplace_baseline"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# The products as the program writes them: Windows-1252 bytes, escaped
# quotes and ampersands, prices in cents.
python3 - "$work" <<'EOF_PY'
import random, sys
work = sys.argv[1]
categories = ["Fruits", "Légumes", "Crèmerie", "Boissons", "Épicerie", "Hygiène", "Boulangerie", "Surgelés",
              "Viandes", "Poissons", "Conserves", "Entretien", "Bébé", "Animaux", "Petit-déjeuner", "Condiments",
              "Snacks", "Vins", "Fromages", "Papeterie"]
def number(cents):
    text = f"{cents // 100}.{cents % 100:02d}".rstrip("0").rstrip(".")
    return text
def write(name, history):
    rnd = random.Random(42)
    rows = [(rnd.choice(categories), f"Produit n°{i} &quot;qualité&quot; &amp; co", rnd.randrange(10, 5010))
            for i in range(100000)]
    head = ('<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>'
            '<FIELD attrname="Categories" fieldtype="string" WIDTH="30"/>'
            '<FIELD attrname="Produits" fieldtype="string" WIDTH="50"/>'
            '<FIELD attrname="Prix" fieldtype="r8" SUBTYPE="Money"/></FIELDS>')
    parts = [head]
    if history:
        n = len(rows)
        parts.append('<PARAMS CHANGE_LOG="' + " ".join(f"{n + i + 1} {i + 1} 8" for i in range(n)) + '"/>')
    else:
        parts.append("<PARAMS/>")
    parts.append("</METADATA><ROWDATA>")
    state = ' RowState="1"' if history else ""
    for c, p, cents in rows:
        parts.append(f'<ROW{state} Categories="{c}" Produits="{p}" Prix="{number(cents)}"/>')
    if history:
        for c, p, cents in rows:
            parts.append(f'<ROW RowState="8" Categories="{c}" Produits="{p}" Prix="{number(cents + 10)}"/>')
    parts.append("</ROWDATA></DATAPACKET>")
    with open(f"{work}/{name}.xml", "wb") as f:
        f.write("".join(parts).encode("cp1252"))
write("plain", False)
write("history", True)
EOF_PY

# Peak resident memory in KiB: the median of several runs.
peak() {
  for _ in 1 2 3 4 5; do /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 3p
}

for kind in plain history; do
  file="$work/$kind.xml"
  echo "== $kind: $(($(stat -c %s "$file") / 1000)) kB"
  hyperfine -N --warmup 2 --runs "$runs" --style basic --export-json "$work/$kind.json" \
    --command-name baseline "$baseline $file" \
    --command-name resave "$tool resave tproduits $file $work/out.xml"
  peak "$baseline" "$file" >"$work/$kind.baseline.kib"
  peak "$tool" dump tproduits "$file" >"$work/$kind.dump.kib"
done

python3 - "$work" <<'EOF_PY'
import json, sys
work = sys.argv[1]
print()
print("file     | resave / baseline, wall (median) | resave / baseline, CPU (user+sys) | dump / baseline, peak memory")
for kind in ("plain", "history"):
    results = {r["command"]: r for r in json.load(open(f"{work}/{kind}.json"))["results"]}
    base, resave = results["baseline"], results["resave"]
    wall = resave["median"] / base["median"]
    cpu = (resave["user"] + resave["system"]) / (base["user"] + base["system"])
    base_kib = int(open(f"{work}/{kind}.baseline.kib").read())
    dump_kib = int(open(f"{work}/{kind}.dump.kib").read())
    print(f"{kind:8} | {resave['median']*1000:7.1f} / {base['median']*1000:6.1f} ms = {wall:4.2f}"
          f"          | {(resave['user']+resave['system'])*1000:7.1f} / {(base['user']+base['system'])*1000:6.1f} ms = {cpu:4.2f}"
          f"          | {dump_kib/1024:6.1f} / {base_kib/1024:6.1f} MiB = {dump_kib/base_kib:4.2f}")
print("goals: every ratio <= 1.50")
EOF_PY
