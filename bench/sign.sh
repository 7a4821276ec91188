#!/usr/bin/env bash
# Signing figures: 16 MiB on the software token against BouncyCastle and against SHA-256 alone, the
# extra peak memory of one such signing in a fresh JVM, and 1 KiB on a SoftHSM card against
# SunPKCS11 with the same token key (with pcscd and the virtual reader for the card detection).
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bc=/usr/share/java
classpath="$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-bench.jar:$bc/bcprov.jar:$bc/bcpkix.jar:$bc/bcutil.jar"
run=(java -Djava.library.path="$build_dir/lib" -cp "$classpath" bench.SignBench)

# The software token: a PKCS#12 file with a fresh RSA-2048 key and signing certificate.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/signer.key" -out "$work/signer.crt" -days 30 \
  -subj "/CN=Bench Signer" -addext "keyUsage=critical,digitalSignature,nonRepudiation" 2>/dev/null
openssl pkcs12 -export -inkey "$work/signer.key" -in "$work/signer.crt" -out "$work/signer.p12" -passout pass:bench
# openssl prints thousands of bytes per second for the one block size of 1 MiB.
sha256_kbs=$(openssl speed -evp sha256 -bytes 1048576 -seconds 3 2>/dev/null | awk '/^sha256/ {print $2}' | tr -d 'k')
sha256_ms=$(awk -v k="$sha256_kbs" 'BEGIN {printf "%.2f", 16777216 / (k * 1000) * 1000}')
"${run[@]}" soft "$work/signer.p12" bench "$sha256_ms"
"${run[@]}" memory "$work/signer.p12" bench

# The card: a SoftHSM token under the driver names; SunPKCS11 loads a copy of the module.
softhsm=$(ls /usr/lib/softhsm/libsofthsm2.so /usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so 2>/dev/null | head -n 1)
mkdir -p "$work/token" "$work/drivers"
SOFTHSM2_MODULE=$softhsm tests/fixtures/make_softhsm_token.sh "$work/token" >/dev/null
ln -s "$softhsm" "$work/drivers/VEXOPKCS11V3.dll"
ln -s "$softhsm" "$work/drivers/VEXODaVARPKCS11V3.dll"
cp "$softhsm" "$work/libsofthsm2-copy.so"
scripts/extract-vpcd.sh "$build_dir/tests/fixtures/vpcd"
VEXO_VPCD_DRIVER="$build_dir/tests/fixtures/vpcd/libifdvpcd.so" \
SOFTHSM2_CONF="$work/token/softhsm2.conf" LD_LIBRARY_PATH="$work/drivers${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  tests/fixtures/with_pcscd.sh "${run[@]}" token 123456 "$work/libsofthsm2-copy.so"
