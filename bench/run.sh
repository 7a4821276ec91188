#!/usr/bin/env bash
# SHA-1 throughput of the natives against Java's MessageDigest and OpenSSL's raw speed, then the
# signing figures (bench/sign.sh).
set -euo pipefail
build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# openssl prints the speed in thousands of bytes per second for one 1 MiB block size.
openssl_kbs=$(openssl speed -evp sha1 -bytes 1048576 -seconds 3 2>/dev/null | awk '/^sha1/ {print $2}' | tr -d 'k')
openssl_mbs=$(awk -v k="$openssl_kbs" 'BEGIN {printf "%.1f", k / 1000}')
java -Djava.library.path="$build_dir/lib" \
  -cp "$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-bench.jar" bench.HashBench "$openssl_mbs"
"$root/bench/sign.sh" "$build_dir"
