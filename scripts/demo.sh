#!/usr/bin/env bash
# Runs the demo program through the built jar and library.
set -euo pipefail
build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The software token: a PKCS#12 file with a self-signed signing certificate, made on the first run.
demo_dir="$build_dir/demo"
export VEXO_DEMO_P12="$demo_dir/demo-signer.p12"
export VEXO_DEMO_P12_PASSWORD="${VEXO_DEMO_P12_PASSWORD:-demo-pass}"
if [ ! -f "$VEXO_DEMO_P12" ]; then
  mkdir -p "$demo_dir"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$demo_dir/demo-signer.key" -out "$demo_dir/demo-signer.crt" \
    -days 365 -subj "/C=KR/O=Vexo Demo/CN=Demo Signer" \
    -addext "keyUsage=critical,digitalSignature,nonRepudiation" 2>/dev/null
  openssl pkcs12 -export -inkey "$demo_dir/demo-signer.key" -in "$demo_dir/demo-signer.crt" \
    -out "$VEXO_DEMO_P12" -passout env:VEXO_DEMO_P12_PASSWORD
  rm -f "$demo_dir/demo-signer.key"
  echo "made $VEXO_DEMO_P12"
fi

# The hardware token: a PC/SC daemon of the run's own shows the virtual reader (a daemon the machine
# runs is left alone beside it), and a SoftHSM token stands in for the card under the second driver
# name. OpenSC's module stands under the first: it sees the virtual reader's empty slot and no token,
# so the card is found through the second name (card type 1, which has a GPKI card number).
run=(java -XX:-UsePerfData -Djava.library.path="$build_dir/lib"
  -cp "$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-demo.jar" demo.Demo "${2:-README.md}")
# After the demo program, the same flow through the installed vexo tool.
run=(scripts/demo_tool.sh "$build_dir" -- "${run[@]}")
token_dir="$demo_dir/softhsm-token"
if [ ! -f "$token_dir/softhsm2.conf" ]; then
  rm -rf "$token_dir"
  mkdir -p "$token_dir"
  tests/fixtures/make_softhsm_token.sh "$token_dir"
fi
drivers="$demo_dir/drivers"
mkdir -p "$drivers"
softhsm=$(ls /usr/lib/softhsm/libsofthsm2.so /usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so 2>/dev/null | head -n 1)
opensc=$(ls /usr/lib/x86_64-linux-gnu/opensc-pkcs11.so /usr/lib/x86_64-linux-gnu/pkcs11/opensc-pkcs11.so 2>/dev/null | head -n 1)
ln -sf "$opensc" "$drivers/VEXOPKCS11V3.dll"
ln -sf "$softhsm" "$drivers/VEXODaVARPKCS11V3.dll"
export SOFTHSM2_CONF="$token_dir/softhsm2.conf"
export LD_LIBRARY_PATH="$drivers${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export VEXO_DEMO_PIN="${VEXO_DEMO_PIN:-123456}"
# The virtual reader's driver, taken out of its package into the build folder (never installed).
if [ -z "${VEXO_VPCD_DRIVER:-}" ]; then
  scripts/extract-vpcd.sh "$build_dir/tests/fixtures/vpcd"
  export VEXO_VPCD_DRIVER="$(cd "$build_dir" && pwd)/tests/fixtures/vpcd/libifdvpcd.so"
fi
tests/fixtures/with_pcscd.sh "${run[@]}"
