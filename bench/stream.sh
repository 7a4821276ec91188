#!/usr/bin/env bash
# Files in blocks: vexo sign and vexo verify of a large file from the page cache against openssl
# cms -sign -binary -nodetach and cms -verify -binary on the same file (wall time and peak RSS of
# the whole process, the JVM included), then the API's file forms in a running JVM (time and extra
# peak memory) at 128 MiB and the large size. The inputs live in a temporary folder under BUILD.
#   bench/stream.sh [BUILD]      BENCH_STREAM_MIB="128 1024" sets the sizes (the last one is the tool's)
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
sizes=${BENCH_STREAM_MIB:-128 1024}
large=${sizes##* }
work=$(mktemp -d "$build_dir/stream-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The tool as a user installs it.
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
vexo=$work/prefix/bin/vexo

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=Bench Signer" -addext "keyUsage=critical,digitalSignature,nonRepudiation" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" -passout pass:bench
head -c 4096 /dev/urandom >"$work/warm.bin"
for mib in $sizes; do head -c $((mib << 20)) /dev/urandom >"$work/content-$mib.bin"; done
file=$work/content-$large.bin

# One run: wall seconds and peak RSS in KiB of the command, after a run that fills the page cache.
measure() {
  local what=$1
  shift
  "$@" >/dev/null 2>&1
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1
  read -r seconds kib <"$work/time.txt"
  printf 'tool\t%s\t%s\t%s\t%s\n' "$what" "$large" "$seconds" "$kib"
}

printf 'kind\tcommand\tMiB\tseconds\tpeak KiB\n'
export BENCH_PASSWORD=bench
measure "vexo sign" "$vexo" sign --quiet --p12 "$work/signer.p12" --pin-source env:BENCH_PASSWORD \
  -o "$work/vexo.p7s" "$file"
measure "openssl cms -sign" openssl cms -sign -binary -nodetach -in "$file" -signer "$work/cert.pem" \
  -inkey "$work/key.pem" -outform DER -out "$work/openssl.p7s"
measure "vexo verify" "$vexo" verify --quiet --noverify -o "$work/vexo.out" "$work/vexo.p7s"
measure "openssl cms -verify" openssl cms -verify -binary -noverify -inform DER -in "$work/openssl.p7s" \
  -out "$work/openssl.out"
cmp -s "$file" "$work/vexo.out" || { echo "vexo verify wrote other content" >&2; exit 1; }
cmp -s "$work/vexo.p7s" "$work/openssl.p7s" && echo "(the signatures are the same bytes)" >&2

classpath=$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-bench.jar:/usr/share/java/bcprov.jar
classpath=$classpath:/usr/share/java/bcpkix.jar:/usr/share/java/bcutil.jar
printf 'kind\toperation\tMiB\tmilliseconds\textra peak KiB\n'
for mib in $sizes; do
  for operation in sign verify; do
    java -Xmx256m -Djava.library.path="$build_dir/lib" -cp "$classpath" bench.StreamBench "$operation" \
      "$work/signer.p12" bench "$work/warm.bin" "$work/content-$mib.bin"
    rm -f "$work/content-$mib.bin.out"
  done
done
