#!/usr/bin/env bash
# The whole bench, BENCH_RUNS (3) times: every data path against its peer and its floor (the path's
# primitives alone, bench/floor.cpp) at 1 KiB, 64 KiB, 16 MiB and 128 MiB, timed in one JVM, side
# after side in turn, and measured for extra peak and retained memory in fresh JVMs; then the tool's
# start (bench/start.sh), the card signature against SunPKCS11 (bench/sign.sh) and files in blocks
# (bench/stream.sh), each of them three runs too. Writes, under BUILD/bench: results.tsv, table.txt
# (also printed), report.md (the goals, met or missed, in the median of the runs and their spread)
# and the chart paths.png.
#   bench/run.sh [BUILD]
# Narrowing: BENCH_RUNS=1; BENCH_SIZES="1K 64K 16M 128M"; BENCH_FILE_SIZE=1G (hash-file's large
# file); BENCH_PATHS="verify hash" (names as in the table); BENCH_512=1 adds envelope and
# sym-encrypt at 512 MiB (ours and the floor); BENCH_CODEC=0, BENCH_MEMORY=0, BENCH_START=0,
# BENCH_SIGN=0 and BENCH_STREAM=0 leave those parts out (bench/stream.sh has its own sizes).
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out=$build_dir/bench
runs=${BENCH_RUNS:-3}
sizes=${BENCH_SIZES:-1K 64K 16M 128M}
file_size=${BENCH_FILE_SIZE:-1G}
paths=${BENCH_PATHS:-hash hash-file sym-encrypt sym-decrypt envelope verify sign}
mkdir -p "$out"
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
export BENCH_RUNS=$runs

bytes() {
  local n=${1%?}
  case $1 in
    *K) echo $((n << 10)) ;;
    *M) echo $((n << 20)) ;;
    *G) echo $((n << 30)) ;;
  esac
}
has_path() { [[ " $paths " == *" $1 "* ]]; }

classpath=$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-bench.jar:/usr/share/java/bcprov.jar
classpath=$classpath:/usr/share/java/bcpkix.jar:/usr/share/java/bcutil.jar
java_bench() {
  java ${java_heap:--Xmx4g} -Dbench.paths="$paths" -Dbench.floor="$build_dir/bin/bench_floor" -Djava.library.path="$build_dir/lib" \
    -cp "$classpath" bench.DataPaths "$@"
}

results=$out/results.tsv.tmp
: >"$results"
note() { printf 'note\t%s\n' "$*" >>"$results"; }

# The floor program, built with the benchmarks.
if [ ! -x "$build_dir/bin/bench_floor" ]; then
  echo "the floor program was not built: no floor side" >&2
  note "floor: not measured (bench_floor was not built)"
fi

echo "preparing inputs in $work" >&2
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=Bench Signer" -addext "keyUsage=critical,digitalSignature,keyEncipherment" 2>/dev/null
openssl x509 -in "$work/cert.pem" -outform DER -out "$work/cert.der"
openssl pkcs8 -topk8 -nocrypt -in "$work/key.pem" -outform DER -out "$work/key.der"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" -passout pass:bench
head -c 4096 /dev/urandom >"$work/content-warm.bin"
extra=()
if [ "${BENCH_512:-0}" = 0 ]; then
  note "envelope-512: not measured (BENCH_512=1 adds it)"
else
  extra+=("envelope,sym-encrypt:512M")
fi
has_path hash-file && extra+=("hash-file:$file_size")
for tag in $sizes "${extra[@]##*:}"; do
  [ -f "$work/content-$tag.bin" ] || head -c "$(bytes "$tag")" /dev/urandom >"$work/content-$tag.bin"
done
# shellcheck disable=SC2086
java_bench prepare "$work" warm $sizes

for run in $(seq "$runs"); do
  echo "run $run of $runs: timing (one JVM, sides in turn, medians after warm-up)" >&2
  # A fixed heap, faulted in at start: neither side pays for growing or shrinking it.
  heap=4g
  [ "${BENCH_512:-0}" = 0 ] || heap=6g
  # shellcheck disable=SC2086
  java_heap="-Xms$heap -Xmx$heap -XX:+AlwaysPreTouch" java_bench time "$work" "$run" $sizes "${extra[@]}" |
    tee -a "$results" >&2
  [ "${BENCH_CODEC:-1}" = 0 ] || "$build_dir/bin/base64_bench" | while IFS=$'\t' read -r _ what mib ours peer; do
    printf 'time\t%s\tcodec-%s\t%sM\tours\t%s\ntime\t%s\tcodec-%s\t%sM\tpeer\t%s\n' \
      "$run" "$what" "$mib" "$ours" "$run" "$what" "$mib" "$peer"
  done | tee -a "$results" >&2

  [ "${BENCH_MEMORY:-1}" = 0 ] && continue
  echo "run $run of $runs: extra peak and retained memory (a fresh JVM per path, size and side)" >&2
  for path in $paths; do
    tags=$sizes
    [ "$path" = hash-file ] && tags="$sizes $file_size"
    for tag in $tags; do
      for side in ours peer; do
        [ "$path" = hash-file ] && [ "$side" = peer ] && continue
        java_bench memory "$work" "$run" "$path" "$side" "$tag" | tee -a "$results" >&2
        # What stays resident after the call, in a JVM whose heap is faulted in at start.
        [ "$side" = ours ] && java_heap="-Xms1g -Xmx1g -XX:+AlwaysPreTouch" java_bench retained "$work" "$run" "$path" \
          "$side" "$tag" | tee -a "$results" >&2
      done
    done
  done
  if has_path hash-file; then
    # The peer of hash-file is a process of its own: all of its peak is extra.
    for tag in $sizes $file_size; do
      kib=$(/usr/bin/time -f %M openssl dgst -sha1 "$work/content-$tag.bin" 2>&1 >/dev/null | tail -1)
      printf 'memory\t%s\thash-file\t%s\tpeer\t%s\n' "$run" "$tag" "$kib" | tee -a "$results" >&2
    done
  fi
done
rm -f "$work"/content-*.bin "$work"/signed-*.b64 "$work"/sym-*.b64

# The other parts make their own inputs and do their runs in turn; a part that cannot run (no
# SoftHSM, no BouncyCastle) leaves a note and the table says "not measured".
part() {
  local name=$1 script=$2
  if ! "$root/bench/$script" "$build_dir" >>"$results"; then
    note "$name: not measured (bench/$script failed, see above)"
  fi
}
[ "${BENCH_START:-1}" = 0 ] || part start start.sh
[ "${BENCH_SIGN:-1}" = 0 ] || part card sign.sh
[ "${BENCH_STREAM:-1}" = 0 ] || part stream stream.sh
mv "$results" "$out/results.tsv"

python3 "$root/bench/report.py" "$out/results.tsv" "$out"
cat "$out/table.txt"
if command -v gnuplot >/dev/null; then
  gnuplot -e "data='$out/chart.dat'; png='$out/paths.png'" "$out/chart.gp"
  echo "chart: $out/paths.png" >&2
fi
