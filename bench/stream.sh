#!/usr/bin/env bash
# Files in blocks, BENCH_RUNS (3) times:
# - the tool: vexo sign and vexo verify of a large file (BENCH_STREAM_TOOL_SIZE, 1G) from the page
#   cache against openssl cms -sign -binary -nodetach / cms -verify -binary -noverify and against
#   BouncyCastle's streaming generator and parser in a JVM (bench/BcStream.java), on the same file:
#   wall time and peak RSS of each whole process, in turn;
# - the API in a running JVM (bench/StreamBench.java): signFile and verify(Path) with the content
#   written out at BENCH_STREAM_SIZES (16M 128M 1G 4G): time per call and extra peak memory. A
#   size with no room for it and its outputs is left out with a note.
# The inputs and outputs live in a temporary folder under BENCH_STREAM_DIR (BUILD; /dev/shm puts
# them in memory), deleted at the end. Outputs of some GiB beside their inputs leave the page cache
# and the writer goes at the disk's pace: the API's floor, a plain copy of the same bytes through
# the same file system timed beside each call, tells that cost from the library's. A size above
# 1 GiB is copies of the random GiB when there is room for them and the outputs, else a sparse
# file (reading its holes is faster than reading data). Prints results.tsv lines (see bench/report.py):
#   time RUN stream-sign|stream-verify SIZE ours|peer|bc MILLISECONDS   (and rss ... KIB)
#   time RUN api-sign|api-verify SIZE ours MILLISECONDS                 (and memory ... KIB)
#   bench/stream.sh [BUILD]
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-3}
sizes=${BENCH_STREAM_SIZES:-16M 128M 1G 4G}
tool_size=${BENCH_STREAM_TOOL_SIZE:-1G}
stream_root=${BENCH_STREAM_DIR:-$build_dir}
work=$(mktemp -d "$stream_root/stream-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
in_memory=0
[ "$(stat -f -c %T "$work")" = tmpfs ] && in_memory=1
echo "stream files in $work" >&2

bytes() {
  local n=${1%?}
  case $1 in
    *K) echo $((n << 10)) ;;
    *M) echo $((n << 20)) ;;
    *G) echo $((n << 30)) ;;
  esac
}
# Room for files: on a file system in memory, no more than the memory at hand either.
free_bytes() {
  local room memory
  room=$(df --output=avail -B1 "$work" | tail -1)
  if [ "$in_memory" = 1 ]; then
    memory=$(awk '/^MemAvailable:/ {printf "%d", $2 * 1024}' /proc/meminfo)
    [ "$memory" -lt "$room" ] && room=$memory
  fi
  echo "$room"
}
note() { printf 'note\t%s\n' "$*"; }

source "$(dirname "${BASH_SOURCE[0]}")/installed_tool.sh"
head -c 4096 /dev/urandom >"$work/warm.bin"

# An input of SIZE: random up to 1 GiB; larger ones copies of a random GiB, or sparse. The outputs
# of a signing and a verification need about twice the size beside it.
make_input() {
  local tag=$1 n
  n=$(bytes "$tag")
  local file=$work/content-$tag.bin margin=$((1 << 30))
  [ -f "$file" ] && return 0
  if [ "$n" -le $((1 << 30)) ]; then
    [ "$(free_bytes)" -gt $((3 * n + margin)) ] || return 1
    head -c "$n" /dev/urandom >"$file"
  elif [ "$(free_bytes)" -gt $((3 * n + margin)) ] && [ $((n % (1 << 30))) = 0 ]; then
    make_input 1G || return 1
    for _ in $(seq $((n >> 30))); do cat "$work/content-1G.bin"; done >"$file"
  elif [ "$(free_bytes)" -gt $((2 * n + margin)) ]; then
    truncate -s "$n" "$file"
    echo "(content-$tag.bin is sparse)" >&2
  else
    return 1
  fi
}

classpath=$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-bench.jar:/usr/share/java/bcprov.jar
classpath=$classpath:/usr/share/java/bcpkix.jar:/usr/share/java/bcutil.jar
have_bc=1
for jar in bcprov bcpkix bcutil; do [ -f "/usr/share/java/$jar.jar" ] || have_bc=0; done
[ "$have_bc" = 1 ] || note "stream-bc: not measured (no BouncyCastle jars in /usr/share/java)"

# One process: wall milliseconds and peak RSS of the command as results.tsv lines.
measure() {
  local run=$1 path=$2 side=$3
  shift 3
  if ! /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr"; then
    cat "$work/stderr" >&2
    echo "failed: $*" >&2
    return 1
  fi
  read -r seconds kib <"$work/time.txt"
  printf 'time\t%s\t%s\t%s\t%s\t%s\n' "$run" "$path" "$tool_size" "$side" "$(awk -v s="$seconds" 'BEGIN {print s * 1000}')"
  printf 'rss\t%s\t%s\t%s\t%s\t%s\n' "$run" "$path" "$tool_size" "$side" "$kib"
}

export BENCH_PASSWORD=bench
if make_input "$tool_size"; then
  file=$work/content-$tool_size.bin
  vexo_sign=("$vexo" sign --quiet --p12 "$work/signer.p12" --pin-source env:BENCH_PASSWORD -o "$work/vexo.p7s" "$file")
  openssl_sign=(openssl cms -sign -binary -nodetach -in "$file" -signer "$work/cert.pem" -inkey "$work/key.pem"
    -outform DER -out "$work/openssl.p7s")
  bc_sign=(java -cp "$classpath" bench.BcStream sign "$work/signer.p12" bench "$file" "$work/bc.p7s")
  vexo_verify=("$vexo" verify --quiet --noverify -o "$work/vexo.out" "$work/vexo.p7s")
  openssl_verify=(openssl cms -verify -binary -noverify -inform DER -in "$work/openssl.p7s" -out "$work/openssl.out")
  bc_verify=(java -cp "$classpath" bench.BcStream verify "$work/vexo.p7s" "$work/bc.out")
  # Untimed first calls: the page cache holds the input, the tool and the JVM.
  "${vexo_sign[@]}" >/dev/null 2>&1
  cat "$file" >/dev/null
  for run in $(seq "$runs"); do
    echo "stream run $run of $runs: the tool, openssl cms and BouncyCastle on $tool_size" >&2
    measure "$run" stream-sign ours "${vexo_sign[@]}"
    measure "$run" stream-sign peer "${openssl_sign[@]}"
    [ "$have_bc" = 0 ] || { measure "$run" stream-sign bc "${bc_sign[@]}"; rm -f "$work/bc.p7s"; }
    measure "$run" stream-verify ours "${vexo_verify[@]}"
    cmp -s "$file" "$work/vexo.out" || { echo "vexo verify wrote other content" >&2; exit 1; }
    rm -f "$work/vexo.out"
    measure "$run" stream-verify peer "${openssl_verify[@]}"
    rm -f "$work/openssl.out"
    if [ "$have_bc" = 1 ]; then
      measure "$run" stream-verify bc "${bc_verify[@]}"
      cmp -s "$file" "$work/bc.out" || { echo "BouncyCastle wrote other content" >&2; exit 1; }
      rm -f "$work/bc.out"
    fi
  done
  rm -f "$work/vexo.p7s" "$work/openssl.p7s"
else
  note "stream-tool: not measured (no room in $stream_root for $tool_size and its outputs)"
fi

# The API: one JVM per operation and run, every size in it; the inputs made once, smallest first.
for tag in $sizes; do
  if ! make_input "$tag"; then
    note "stream-api: $tag not measured (no room in $stream_root for it and its outputs)"
    continue
  fi
done
for run in $(seq "$runs"); do
  measured=()
  for tag in $sizes; do
    [ -f "$work/content-$tag.bin" ] && measured+=("$tag" "$work/content-$tag.bin")
  done
  [ "${#measured[@]}" -gt 0 ] || break
  echo "stream run $run of $runs: the API on $sizes" >&2
  for operation in sign verify; do
    java -Xmx256m -Djava.library.path="$build_dir/lib" -cp "$classpath" bench.StreamBench "$operation" \
      "$work/signer.p12" bench "$work/warm.bin" "$run" "${measured[@]}"
  done
done
