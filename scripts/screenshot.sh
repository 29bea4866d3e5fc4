#!/usr/bin/env bash
# Takes docs/screenshot.png: the main window under Xvfb at 96 dpi, French
# settings, the starter data (or the test fixture data when the build has no
# Data folder) and three list lines.
#
# Usage: scripts/screenshot.sh [build-dir]    (default: build/dev)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/dev}"
out="$root/docs/screenshot.png"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x868x24 -dpi 96" "$0" "$@"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build/src/app/filbrac" "$work/"
if [ -d "$build/src/app/Data" ]; then
  cp -r "$build/src/app/Data" "$work/Data"
else
  cp -r "$root/tests/ui/fixtures/Data" "$work/Data"
fi
python3 - "$work/Data/Courses.xml" <<'EOF'
import sys
fields = ('<FIELD attrname="Categories" fieldtype="string" WIDTH="30"/>'
          '<FIELD attrname="Produits" fieldtype="string" WIDTH="50"/>'
          '<FIELD attrname="Prix" fieldtype="r8" SUBTYPE="Money"/><FIELD attrname="Qte" fieldtype="r8"/>')
rows = ('<ROW Categories="Fruits" Produits="Pommes" Prix="2.5" Qte="3"/>'
        '<ROW Categories="Fruits" Produits="Bananes" Prix="1.99" Qte="2"/>'
        '<ROW Categories="Boissons" Produits="Eau minérale" Prix="0.55" Qte="6"/>')
packet = ('<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>' + fields
          + '</FIELDS><PARAMS/></METADATA><ROWDATA>' + rows + '</ROWDATA></DATAPACKET>')
open(sys.argv[1], 'wb').write(packet.encode('cp1252'))
EOF

cd "$work"
LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 ./filbrac &
pid=$!
sleep 4
# No window manager: the window's client area is centred on the 1024 x 868 screen.
import -window root -crop 844x767+90+50 +repage "$out"
kill "$pid"
echo "$out"
