#!/usr/bin/env bash
# Builds the Debian package of Filbrac (installed to /usr) with CPack and
# checks its contents. Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset package >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB >/dev/null)

deb="$(ls -t build/package/filbrac_*.deb | head -n1)"
bash scripts/check-package.sh "$deb"
echo "$deb"
