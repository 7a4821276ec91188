#!/usr/bin/env bash
# The card signature: 1 KiB on a SoftHSM card (pcscd with the virtual reader for the card detection)
# with jniSignPKCS7 against SunPKCS11's SHA256withRSA on the same token key, BENCH_RUNS (3) times
# in one JVM (bench/SignBench.java). Prints results.tsv lines (see bench/report.py):
#   time RUN card-sign 1K ours|peer MILLISECONDS
#   bench/sign.sh [BUILD]
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${BENCH_RUNS:-3}
cd "$root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

softhsm=$(ls /usr/lib/softhsm/libsofthsm2.so /usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so 2>/dev/null | head -n 1 || true)
if [ -z "$softhsm" ]; then
  printf 'note\tcard: not measured (no SoftHSM2 module installed)\n'
  exit 0
fi
if ! command -v pcscd >/dev/null && [ ! -x /usr/sbin/pcscd ]; then
  printf 'note\tcard: not measured (no pcscd installed)\n'
  exit 0
fi

bc=/usr/share/java
classpath="$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-bench.jar:$bc/bcprov.jar:$bc/bcpkix.jar:$bc/bcutil.jar"

# The card: a SoftHSM token under the driver names; SunPKCS11 loads a copy of the module.
mkdir -p "$work/token" "$work/drivers"
SOFTHSM2_MODULE=$softhsm tests/fixtures/make_softhsm_token.sh "$work/token" >/dev/null
ln -s "$softhsm" "$work/drivers/VEXOPKCS11V3.dll"
ln -s "$softhsm" "$work/drivers/VEXODaVARPKCS11V3.dll"
cp "$softhsm" "$work/libsofthsm2-copy.so"
scripts/extract-vpcd.sh "$build_dir/tests/fixtures/vpcd" >&2
VEXO_VPCD_DRIVER="$build_dir/tests/fixtures/vpcd/libifdvpcd.so" \
SOFTHSM2_CONF="$work/token/softhsm2.conf" LD_LIBRARY_PATH="$work/drivers${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  tests/fixtures/with_pcscd.sh java -Djava.library.path="$build_dir/lib" -cp "$classpath" bench.SignBench token \
  123456 "$work/libsofthsm2-copy.so" "$runs"
