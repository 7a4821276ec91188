#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzzing build for a set time each, from a seed corpus made by
# make_seeds.py, and fails on any finding (a crash, a sanitizer report, a leak, a time-out or too
# much memory). The corpus grows between runs in BUILD/fuzz/corpus; findings are kept in
# BUILD/fuzz/findings.
#
# Usage: run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(base64 base64_pieces sda_fields cert_texts verify signed_data_check split_frame envelope pkcs12 token card)

work=$build/fuzz
rm -rf "$work/seeds"
python3 "$here/make_seeds.py" "$build/tests/fixtures/certs" "$work/seeds"
mkdir -p "$work/findings" "$work/logs"

failed=()
printf '%-17s %12s %10s %10s %10s\n' target executions exec/s coverage edges
for target in "${targets[@]}"; do
  corpus=$work/corpus/$target
  mkdir -p "$corpus" "$work/seeds/$target"
  log=$work/logs/$target.log
  status=0
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$work/findings/$target-" "$corpus" "$work/seeds/$target" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  # The instrumented edges of the loaded code: the target's own, and the driver module's for token.
  edges=$(sed -n 's/.*(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | awk '{s += $1} END {print s}')
  printf '%-17s %12s %10s %10s %10s\n' "$target" "${executions:-?}" "${speed:-?}" "${coverage:-?}" "${edges:-?}"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "fuzz_$target found something (exit $status); see $log" >&2
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" >&2 || true
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "findings: ${failed[*]}" >&2; exit 1; }
