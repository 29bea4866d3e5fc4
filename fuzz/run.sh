#!/usr/bin/env bash
# The packet fuzz targets for a longer run: the first argument is the time
# per target in seconds (default 600). scripts/fuzz.sh does the work.
set -euo pipefail
FUZZ_SECONDS="${1:-600}" exec "$(dirname "$0")/../scripts/fuzz.sh"
