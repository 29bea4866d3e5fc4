#!/usr/bin/env bash
# The phone window as a phone sees it: the program under Xvfb at 96 dpi with a
# six-line list (accents, a quantity of 1,5, a line without quantity), the
# window opened from the list grid's menu, the screen grabbed with ImageMagick
# and read by zbarimg, whose text must be the list's text form exactly.
#
# Usage: scripts/check-phone-codes.sh [build-dir] [screenshot.png]   (default: build/dev, a temporary file)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/dev}"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x868x24 -dpi 96" "$0" "$@"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shot="${2:-$work/phone.png}"
cp "$build/src/app/filbrac" "$work/"
cp -r "$root/tests/ui/fixtures/Data" "$work/Data"
python3 - "$work/Data/Courses.xml" "$work/expected.txt" <<'EOF_PY'
import sys
lines = [("Crémerie", "Crème fraîche", "2", "1.5", "1,5", "2,00"), ("Crémerie", "Œufs", "2.9", "", "", "2,90"),
         ("Epicerie", "Pâtes", "1.2", "2", "2", "1,20"), ("Fruits", "Pommes", "2.5", "3", "3", "2,50"),
         ("Fruits", "Bananes", "1.99", "6", "6", "1,99"), ("Boissons", "Eau", "0.5", "12", "12", "0,50")]
fields = ('<FIELD attrname="Categories" fieldtype="string" WIDTH="30"/>'
          '<FIELD attrname="Produits" fieldtype="string" WIDTH="50"/>'
          '<FIELD attrname="Prix" fieldtype="r8" SUBTYPE="Money"/><FIELD attrname="Qte" fieldtype="r8"/>')
rows = ''.join('<ROW Categories="%s" Produits="%s" Prix="%s"%s/>' % (c, p, price, ' Qte="%s"' % q if q else '')
               for c, p, price, q, _, _ in lines)
packet = ('<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>' + fields
          + '</FIELDS><PARAMS/></METADATA><ROWDATA>' + rows + '</ROWDATA></DATAPACKET>')
open(sys.argv[1], 'wb').write(packet.encode('cp1252'))
text = ["Ma liste de courses"]
for _, p, _, _, shown, price in lines:
    text.append((shown + " × " if shown else "") + p + " — " + price + " €")
text.append("Montant total : 30,84 €")
open(sys.argv[2], 'w', encoding='utf-8').write("\n".join(text))
EOF_PY

cd "$work"
LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 ./filbrac &
pid=$!
sleep 4
# No window manager: the main window's client area is centred on the screen,
# at 90,50; its list grid's first line lies about 34,384 inside it.
xdotool mousemove 224 434 click 1
sleep 0.5
xdotool click 3
sleep 0.5
xdotool key q
sleep 2
import -window root "$shot"
kill "$pid"
zbarimg --quiet --raw "$shot" > decoded.txt || { echo "zbarimg found no code in $shot" >&2; exit 1; }
# zbarimg ends its text with a newline of its own.
if [ "$(cat decoded.txt)" != "$(cat expected.txt)" ]; then
  diff expected.txt decoded.txt >&2 || true
  exit 1
fi
cat decoded.txt
echo "zbarimg read the text exactly ($shot)"
