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

exec java -Djava.library.path="$build_dir/lib" \
  -cp "$build_dir/java/vexo-jni.jar:$build_dir/java/vexo-demo.jar" demo.Demo "${2:-README.md}"
