#!/usr/bin/env bash
# Runs the Windows DLL under Wine through the Windows test program, with no display, in a Wine
# prefix of its own that is removed afterwards. The inputs are made here with the openssl command;
# what the DLL enveloped and signed is opened and checked here with the openssl command.
#
#   tests/windows/run_windows_tests.sh [BUILD_DIR] [CASE...]      (default: build-windows)
#
# The process runs with the Korean ANSI code page (949), as on the users' Windows, so that file
# names in Hangul take the path the Java runtime's 8-bit names take. Wine takes it from the
# ko_KR.UTF-8 locale, which is made here in the temporary folder (the machine need not have it).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
shift || true
started=$(date +%s.%N)

work=$(mktemp -d)
export WINEPREFIX=$work/wine-prefix
cleanup() {
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

in=$work/in
mkdir -p "$in/hash" "$in/cipher" "$in/p12" "$in/verify" "$in/out"
log=$work/openssl.log
ossl() { openssl "$@" 2>>"$log" || { cat "$log" >&2; return 1; }; }
b64() { base64 -w0 "$1"; }

# SHA-1 digests, as base64 of the 20 bytes.
printf 'abc' >"$in/hash/abc.bin"
printf 'a\0b\0\0c' >"$in/hash/zeros.bin"
head -c 1048576 /dev/urandom >"$in/hash/large.bin"
: >"$in/hash/empty.bin"
for name in abc zeros large; do
    ossl dgst -sha1 -binary "$in/hash/$name.bin" | base64 -w0 >"$in/hash/$name.sha1"
done

# Triple DES: the ciphertext of the openssl command under the library's fixed IV.
printf 'vexo-triple-des-key-24by' >"$in/cipher/key.bin"
printf 'plain text\0with a zero byte and more than one block' >"$in/cipher/plain.bin"
key_hex=$(od -An -tx1 "$in/cipher/key.bin" | tr -d ' \n')
ossl enc -des-ede3-cbc -K "$key_hex" -iv 1234567890ABCDEF -in "$in/cipher/plain.bin" | base64 -w0 \
    >"$in/cipher/cipher.b64"
b64 "$in/cipher/plain.bin" >"$in/cipher/plain.b64"

# PKCS#12 files, current and classic.
"$root/tests/fixtures/make_soft_tokens.sh" "$in/p12" >/dev/null
b64 "$in/p12/signer.der" >"$in/p12/signer.b64"

# Signed data made by the openssl command, with its signer.
OPENSSL=openssl bash "$root/tests/fixtures/certs/make_cert_fixtures.sh" "$work/certs" >/dev/null
b64 "$work/certs/p7_attached.der" >"$in/verify/p7_attached.b64"
cp "$work/certs/content.bin" "$in/verify/content.bin"
b64 "$in/verify/content.bin" >"$in/verify/content.b64"
ossl x509 -in "$work/certs/signer.pem" -outform DER | base64 -w0 >"$in/verify/signer.b64"

# What the stand-in GPKI card library delivers.
printf 'data 0A0B0C\nfill FF 256\n' >"$in/gpki-answer.txt"

# The natives the Java class declares.
sed -n 's/.* native [^(]* \([A-Za-z0-9_]*\)(.*/\1/p' "$root/java/com/zelk/pkcs11/intf/jni/lib.java" | sort -u |
    sed 's/^/Java_com_zelk_pkcs11_intf_jni_lib_/' >"$in/expected-exports.txt"

mkdir -p "$work/locale"
localedef -i ko_KR -f UTF-8 "$work/locale/ko_KR.UTF-8" 2>>"$log" || { cat "$log" >&2; exit 1; }

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# No display, no prompts for Wine's .NET and HTML parts, and the stand-in PC/SC service beside the
# test program preferred to Wine's own (a stub without a service). The clock zone is UTC, as for the
# JVM's verification test, whatever the machine's.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winscard=n,b"
status=0
TZ=UTC0 LOCPATH=$work/locale LC_ALL=ko_KR.UTF-8 wine "$build/tests/windows/windows_tests.exe" "$(winpath "$build/VEXOPKCS11JNIV3.dll")" \
    "$(winpath "$in")" "$(winpath "$build/tests/windows/drivers")" "$(winpath "$root/tests/jni/scenarios")" \
    "$@" || status=1

# What the DLL made, opened by the openssl command.
check() {
    local what=$1
    shift
    if "$@" 2>>"$log"; then echo "ok $what"; else echo "FAIL $what"; status=1; fi
}
opens_enveloped() {
    base64 -d "$in/out/enveloped.b64" >"$work/enveloped.der" &&
        openssl cms -decrypt -binary -inform DER -in "$work/enveloped.der" -recip "$work/certs/signer.pem" \
            -inkey "$work/certs/signer.key" -out "$work/opened.bin" &&
        cmp -s "$work/opened.bin" "$in/verify/content.bin"
}
verifies_signed() {  # SIGNED_B64 CONTENT
    base64 -d "$1" >"$work/signed.der" &&
        openssl cms -verify -binary -noverify -inform DER -in "$work/signed.der" -out "$work/content.out" \
            -signer "$work/signer.out.pem" &&
        cmp -s "$work/content.out" "$2" &&
        [ "$(openssl x509 -in "$work/signer.out.pem" -noout -fingerprint -sha256)" = \
          "$(openssl x509 -in "$in/p12/signer.crt" -noout -fingerprint -sha256)" ]
}
[ -f "$in/out/enveloped.b64" ] && check "openssl cms -decrypt opens the enveloped data" opens_enveloped
if [ -f "$in/out/signed.b64" ]; then
    check "openssl cms -verify accepts the signed data" verifies_signed "$in/out/signed.b64" "$in/verify/content.bin"
    check "openssl cms -verify accepts the signed file" verifies_signed "$in/out/signed-file.b64" "$in/hash/abc.bin"
fi

dll=$build/VEXOPKCS11JNIV3.dll
printf 'DLL %s bytes; the run took %.1f s\n' "$(stat -c %s "$dll")" "$(echo "$(date +%s.%N) - $started" | bc)"
[ $status -eq 0 ] && echo "windows tests passed" || echo "windows tests FAILED"
exit $status
