#!/usr/bin/env bash
# The tool's start: `vexo sign --p12` of 1 KiB, the tool as a user installs it, against `openssl cms
# -sign` of the same, wall time per process, the two in turn, the median of BENCH_START_CALLS (11)
# calls each, BENCH_RUNS (3) times. Prints results.tsv lines (see bench/report.py):
#   time RUN tool-sign 1K ours|peer MILLISECONDS
#   bench/start.sh [BUILD]
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-3}
calls=${BENCH_START_CALLS:-11}
work=$(mktemp -d "$build_dir/start-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/installed_tool.sh"
head -c 1024 /dev/urandom >"$work/content.bin"
export BENCH_PASSWORD=bench
ours=("$vexo" sign --quiet --p12 "$work/signer.p12" --pin-source env:BENCH_PASSWORD -o "$work/vexo.p7s" "$work/content.bin")
peer=(openssl cms -sign -binary -nodetach -in "$work/content.bin" -signer "$work/cert.pem" -inkey "$work/key.pem"
  -outform DER -out "$work/openssl.p7s")

# Wall milliseconds of one call; a failed call fails the part.
wall() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; return 1; }
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.3f\n", (b - a) * 1000}'
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Warm-up: the page cache holds the JVM, the jars and the archive.
wall "${ours[@]}" >/dev/null
wall "${peer[@]}" >/dev/null
for run in $(seq "$runs"); do
  : >"$work/ours.txt"
  : >"$work/peer.txt"
  for _ in $(seq "$calls"); do
    wall "${ours[@]}" >>"$work/ours.txt"
    wall "${peer[@]}" >>"$work/peer.txt"
  done
  printf 'time\t%s\ttool-sign\t1K\tours\t%s\n' "$run" "$(median <"$work/ours.txt")"
  printf 'time\t%s\ttool-sign\t1K\tpeer\t%s\n' "$run" "$(median <"$work/peer.txt")"
done
