#!/usr/bin/env bash
# Builds the packet fuzz targets with clang, address and undefined-behaviour
# sanitizers, and runs both side by side for a bounded time (default 600 s;
# the first argument changes it), seeded from the test fixtures. Logs and any
# crashing input go under build/fuzz/. Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
build="build/fuzz"
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DFILBRAC_BUILD_TESTS=OFF -DFILBRAC_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" --target fuzz_packet_xml fuzz_packet_binary -j "${FUZZ_JOBS:-2}"

pids=()
for form in xml binary; do
  corpus="$build/corpus/$form"
  mkdir -p "$corpus" "$build/findings/$form"
  cp -n tests/data/fixtures/* "$corpus"/ 2>/dev/null || true
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  nice "$build/fuzz/fuzz_packet_$form" "$corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/findings/$form/" -print_final_stats=1 \
    >"$build/fuzz_packet_$form.log" 2>&1 &
  pids+=($!)
done

status=0
for i in 0 1; do
  wait "${pids[$i]}" || status=1
done
for form in xml binary; do
  echo "== fuzz_packet_$form (${seconds}s)"
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR|SUMMARY)" \
    "$build/fuzz_packet_$form.log" || tail -n 20 "$build/fuzz_packet_$form.log"
done
exit $status
