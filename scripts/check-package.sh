#!/usr/bin/env bash
# Checks a built Debian package of Filbrac: the files it must hold, nothing
# from the build tree, the dependencies the program needs at run time, and
# Debian's own checker, lintian, which must report no error and no warning.
#
# Usage: scripts/check-package.sh PACKAGE.deb
set -euo pipefail

deb="$1"
contents="$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')"
depends="$(dpkg-deb -f "$deb" Depends)"
status=0

expected=(
  /usr/bin/filbrac
  /usr/bin/filbrac-data
  /usr/share/applications/filbrac.desktop
  /usr/share/metainfo/fr.filbrac.filbrac.metainfo.xml
  /usr/share/man/man1/filbrac.1.gz
  /usr/share/man/man1/filbrac-data.1.gz
  /usr/share/doc/filbrac/copyright
  /usr/share/doc/filbrac/changelog.gz
  /usr/share/icons/hicolor/scalable/apps/filbrac.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/filbrac.png")
done
for path in "${expected[@]}"; do
  grep -qx "$path" <<<"$contents" || { echo "missing from the package: $path" >&2; status=1; }
done

# Only the installed layout: no starter Data, build tools or test programs.
unexpected="$(grep -vE '^/usr/(bin/filbrac(-data)?|share/(applications|metainfo|man|icons|doc)(/.*)?|bin|share)?/?$|^/$' <<<"$contents" || true)"
if [ -n "$unexpected" ]; then
  echo "unexpected in the package:" >&2
  echo "$unexpected" >&2
  status=1
fi

# Libraries as computed from the executables, then what the program loads
# without linking it: the windowing plugins, the fonts its windows use and
# libcups, opened at the first print.
for dep in 'libqt6widgets6' 'libqt6svg6' 'libicu[0-9]+' 'libpugixml1v5' 'libqrencode4' 'qt6-qpa-plugins' 'fonts-wine' \
           'fonts-liberation2' 'fonts-dejavu-core' 'libcups2'; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || { echo "missing dependency: $dep (Depends: $depends)" >&2; status=1; }
done

# lintian's own notes (info, pedantic) are shown but do not fail the check.
if ! lintian --fail-on error,warning --display-info "$deb"; then
  echo "lintian reports errors or warnings on $deb" >&2
  status=1
fi
exit $status
