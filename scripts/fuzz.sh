#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address and undefined-behaviour
# sanitizers) and runs each packet fuzz target for FUZZ_SECONDS (default 60),
# one after the other, each from a scratch copy of its committed seed corpus
# (fuzz/corpus/FORM), so the committed seeds never change. Logs and any
# crashing input go under build/fuzz/runs/. Exits non-zero on any crash,
# leak, sanitizer report or time-out.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build="build/fuzz"
runs="$build/runs"

cmake --preset fuzz >/dev/null
nice cmake --build --preset fuzz --target fuzz_packet_xml fuzz_packet_binary -j "${FUZZ_JOBS:-2}"

rm -rf "$runs"
status=0
for form in xml binary; do
  corpus="$runs/$form/corpus"
  findings="$runs/$form/findings"
  mkdir -p "$corpus" "$findings"
  cp fuzz/corpus/"$form"/* "$corpus"/
  log="$runs/$form/fuzz.log"
  echo "== fuzz_packet_$form: ${seconds}s from $(ls "$corpus" | wc -l) seeds"
  if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     nice "$build/fuzz/fuzz_packet_$form" "$corpus" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1; then
    grep -E "^(Done [0-9]+ runs|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)" "$log" || true
  else
    status=1
    echo "fuzz_packet_$form FAILED; input and log in $runs/$form" >&2
    grep -E "==[0-9]+==ERROR|runtime error|SUMMARY|Test unit written" "$log" >&2 || tail -n 30 "$log" >&2
  fi
done
exit $status
