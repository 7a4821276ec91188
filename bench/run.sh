#!/usr/bin/env bash
# Every data path of the library against its peer, at 1, 16 and 128 MiB (hash-file also at
# 1 GiB), timed in one JVM and measured for extra peak memory in fresh JVMs. Writes, under
# BUILD/bench: results.tsv, table.txt (also printed), report.md and the chart paths.png. Then the
# signing figures of bench/sign.sh (the SoftHSM card against SunPKCS11; BENCH_SIGN=0 skips them).
#   bench/run.sh [BUILD]
# BENCH_SIZES="1 16 128" and BENCH_FILE_MIB=1024 set the sizes; BENCH_PATHS="verify hash" (names
# as in the table) limits the paths, BENCH_CODEC=0 leaves out the codec. BENCH_STREAM=1 adds the
# file-to-file figures of bench/stream.sh (the tool and openssl cms on 1 GiB, the API's file forms).
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out=$build_dir/bench
sizes=${BENCH_SIZES:-1 16 128}
file_mib=${BENCH_FILE_MIB:-1024}
paths=${BENCH_PATHS:-hash hash-file sym-encrypt sym-decrypt envelope verify sign}
mkdir -p "$out"
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

classpath=$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-bench.jar:/usr/share/java/bcprov.jar
classpath=$classpath:/usr/share/java/bcpkix.jar:/usr/share/java/bcutil.jar
java_bench() {
  java ${java_heap:--Xmx4g} -Dbench.paths="$paths" -Djava.library.path="$build_dir/lib" -cp "$classpath" bench.DataPaths "$@"
}

echo "preparing inputs in $work" >&2
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=Bench Signer" -addext "keyUsage=critical,digitalSignature,keyEncipherment" 2>/dev/null
openssl x509 -in "$work/cert.pem" -outform DER -out "$work/cert.der"
openssl pkcs8 -topk8 -nocrypt -in "$work/key.pem" -outform DER -out "$work/key.der"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" -passout pass:bench
head -c 4096 /dev/urandom >"$work/content-warm.bin"
for mib in $sizes; do head -c $((mib << 20)) /dev/urandom >"$work/content-$mib.bin"; done
if [[ " $paths " == *" hash-file "* ]] && [ ! -f "$work/content-$file_mib.bin" ]; then
  head -c $((file_mib << 20)) /dev/urandom >"$work/content-$file_mib.bin"
fi
# shellcheck disable=SC2086
java_bench prepare "$work" warm $sizes

results=$out/results.tsv.tmp
: >"$results"
echo "timing (one JVM, interleaved, medians after warm-up)" >&2
# shellcheck disable=SC2086
# A fixed heap, faulted in at start: neither side pays for growing or shrinking it.
java_heap="-Xms4g -Xmx4g -XX:+AlwaysPreTouch" java_bench time "$work" $sizes "hash-file:$file_mib" |
  tee -a "$results" >&2
[ "${BENCH_CODEC:-1}" = 0 ] || "$build_dir/bin/base64_bench" | while IFS=$'\t' read -r _ what mib ours peer; do
  printf 'time\tcodec-%s\t%s\tours\t%s\ntime\tcodec-%s\t%s\tpeer\t%s\n' "$what" "$mib" "$ours" "$what" "$mib" "$peer"
done | tee -a "$results" >&2

# The bare cipher, which bounds triple DES and enveloping: openssl prints thousands of bytes per
# second for the one block size of 1 MiB.
des_kbs=$(openssl speed -evp des-ede3-cbc -bytes 1048576 -seconds 2 2>/dev/null | awk 'tolower($1) == "des-ede3-cbc" {print $2}' |
  tr -d 'k')
printf 'cipher\tdes-ede3-cbc\t%s\n' "$(awk -v k="$des_kbs" 'BEGIN {printf "%.3f", 1048576 / (k * 1000) * 1000}')" |
  tee -a "$results" >&2

echo "extra peak memory (a fresh JVM per path, size and side)" >&2
for path in $paths; do
  for mib in $sizes; do
    for side in ours peer; do
      [ "$path" = hash-file ] && [ "$side" = peer ] && continue
      java_bench memory "$work" "$path" "$side" "$mib" | tee -a "$results" >&2
    done
  done
done
if [[ " $paths " == *" hash-file "* ]]; then
  java_bench memory "$work" hash-file ours "$file_mib" | tee -a "$results" >&2
  # The peer of hash-file is a process of its own: all of its peak is extra.
  for mib in $sizes $file_mib; do
    kib=$(/usr/bin/time -f %M openssl dgst -sha1 "$work/content-$mib.bin" 2>&1 >/dev/null | tail -1)
    printf 'memory\thash-file\t%s\tpeer\t%s\n' "$mib" "$kib" | tee -a "$results" >&2
  done
fi
mv "$results" "$out/results.tsv"

python3 "$root/bench/report.py" "$out/results.tsv" "$out"
cat "$out/table.txt"
if command -v gnuplot >/dev/null; then
  gnuplot -e "data='$out/chart.dat'; png='$out/paths.png'" "$out/chart.gp"
  echo "chart: $out/paths.png" >&2
fi

# The signing figures on the card and the software token at their own sizes.
[ "${BENCH_SIGN:-1}" = 0 ] || "$root/bench/sign.sh" "$build_dir"

# Files in blocks: the tool against openssl cms on a large file, and the API's file forms.
[ "${BENCH_STREAM:-0}" = 0 ] || "$root/bench/stream.sh" "$build_dir"
