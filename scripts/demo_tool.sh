#!/usr/bin/env bash
# The demo's second half: the whole flow through the vexo tool, installed into BUILD_DIR/demo/prefix.
# Usage: demo_tool.sh BUILD_DIR [-- COMMAND...]   (COMMAND, the demo program, runs first)
# Uses VEXO_DEMO_P12 and VEXO_DEMO_P12_PASSWORD (the software token), and VEXO_DEMO_PIN when a card
# is there to sign with.
set -euo pipefail
build_dir=$1
shift
if [ "${1:-}" = "--" ]; then
  shift
  "$@"
fi

prefix="$build_dir/demo/prefix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
vexo="$prefix/bin/vexo"

# Shows a command, runs it and stops the demo unless it ends with the expected exit status.
expect() {
  local want=$1
  shift
  echo "\$ vexo ${*}"
  local got=0
  "$vexo" "$@" || got=$?
  echo "  -> exit $got"
  [ "$got" -eq "$want" ] || { echo "demo: expected exit $want" >&2; exit 1; }
}

echo
echo "== the vexo tool, installed in $prefix"
expect 0 --version
printf 'Signed by the vexo demo.\n\000A zero byte and the end.\n' >"$work/letter.txt"
expect 0 digest "$work/letter.txt"
echo "sha1sum says: $(sha1sum "$work/letter.txt" | cut -d' ' -f1)"

echo "== software token: $VEXO_DEMO_P12"
p12=(--p12 "$VEXO_DEMO_P12" --pin-source env:VEXO_DEMO_P12_PASSWORD)
openssl pkcs12 -in "$VEXO_DEMO_P12" -passin env:VEXO_DEMO_P12_PASSWORD -nokeys -clcerts -out "$work/p12-cert.pem"
expect 0 cert "${p12[@]}"
expect 0 sign "${p12[@]}" -o "$work/letter.p7s" "$work/letter.txt"
# The signer is self-signed: the demo trusts it by naming it; without that verify refuses it.
expect 7 verify "$work/letter.p7s"
expect 0 verify --CAfile "$work/p12-cert.pem" -o "$work/verified.txt" "$work/letter.p7s"
cmp "$work/letter.txt" "$work/verified.txt" && echo "the verified content is the letter"
openssl cms -verify -inform DER -binary -noverify -in "$work/letter.p7s" -out "$work/openssl.txt" 2>&1
cmp "$work/letter.txt" "$work/openssl.txt" && echo "openssl agrees, and gets the same content"
printf 'tampered' | dd of="$work/letter.p7s" bs=1 seek=100 conv=notrunc 2>/dev/null
expect 7 verify --CAfile "$work/p12-cert.pem" "$work/letter.p7s"
VEXO_DEMO_P12_PASSWORD=not-the-password expect 8 sign "${p12[@]}" "$work/letter.txt"
expect 2 sign --p12 "$VEXO_DEMO_P12" --pin-source pass:written-on-the-command-line "$work/letter.txt"

echo "== envelope for the software token's certificate; openssl opens it with the file's key"
expect 0 envelope -r "$work/p12-cert.pem" -o "$work/letter.p7m" "$work/letter.txt"
openssl pkcs12 -in "$VEXO_DEMO_P12" -passin env:VEXO_DEMO_P12_PASSWORD -nocerts -nodes -out "$work/key.pem"
openssl cms -decrypt -inform DER -binary -in "$work/letter.p7m" -inkey "$work/key.pem" -out "$work/opened.txt"
rm -f "$work/key.pem"
cmp "$work/letter.txt" "$work/opened.txt" && echo "opened: the same bytes"

echo "== card"
status=0
echo "\$ vexo status"
"$vexo" status || status=$?
echo "  -> exit $status"
if [ "$status" -eq 0 ] && [ -n "${VEXO_DEMO_PIN:-}" ]; then
  expect 0 cert --pin-source env:VEXO_DEMO_PIN
  expect 0 cert --pin-source env:VEXO_DEMO_PIN -o "$work/card-cert.pem"
  expect 0 sign --pin-source env:VEXO_DEMO_PIN --outform PEM -o "$work/card.p7s" "$work/letter.txt"
  head -n 1 "$work/card.p7s"
  expect 0 verify --CAfile "$work/card-cert.pem" --format json "$work/card.p7s"
  VEXO_DEMO_PIN=000000 expect 8 sign --pin-source env:VEXO_DEMO_PIN "$work/letter.txt"
fi
