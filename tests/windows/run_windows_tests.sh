#!/usr/bin/env bash
# Runs each Windows DLL under Wine through the Windows test program built beside it, with no
# display, in a Wine prefix of its own per architecture that is removed afterwards: the 32-bit
# build under Wine's 32-bit loader, the 64-bit build under its 64-bit one. The inputs are made once
# here with the openssl command; what each DLL enveloped and signed is opened and checked here with
# the openssl command. With more than one build, their DLLs must export exactly the same names.
#
#   tests/windows/run_windows_tests.sh [BUILD_DIR...] [-- CASE...]
#       (default: build-windows and build-windows64, those of them that hold a DLL)
#
# The process runs with the Korean ANSI code page (949), as on the users' Windows, so that file
# names in Hangul take the path the Java runtime's 8-bit names take. Wine takes it from the
# ko_KR.UTF-8 locale, which is made here in the temporary folder (the machine need not have it).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
builds=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    [ -d "$1" ] || { echo "no build folder $1 (the cases to run follow --)" >&2; exit 2; }
    builds+=("$(cd "$1" && pwd)")
    shift
done
[ $# -gt 0 ] && shift  # the --; what follows names the cases
if [ ${#builds[@]} -eq 0 ]; then
    for dir in "$root/build-windows" "$root/build-windows64"; do
        [ -f "$dir/VEXOPKCS11JNIV3.dll" ] && builds+=("$dir")
    done
fi
[ ${#builds[@]} -gt 0 ] || { echo "no Windows build to test" >&2; exit 1; }

work=$(mktemp -d)
prefixes=()
cleanup() {
    local prefix
    for prefix in "${prefixes[@]}"; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
run_started=$(date +%s.%N)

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
# 4 GiB and 3 bytes without taking the room: its size does not fit 32 bits.
truncate -s $((4 * 1024 * 1024 * 1024 + 3)) "$in/hash/huge.bin"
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

# The natives the Java classes declare: the specified class and the library's extension class.
natives_of() {
    sed -n 's/.* native [^(]* \([A-Za-z0-9_]*\)(.*/\1/p' "$1" | sort -u | sed "s/^/$2/"
}
{
    natives_of "$root/java/com/zelk/pkcs11/intf/jni/lib.java" Java_com_zelk_pkcs11_intf_jni_lib_
    natives_of "$root/java/com/zelk/pkcs11/intf/jni/ext/Natives.java" Java_com_zelk_pkcs11_intf_jni_ext_Natives_
} | sort -u >"$in/expected-exports.txt"

mkdir -p "$work/locale"
localedef -i ko_KR -f UTF-8 "$work/locale/ko_KR.UTF-8" 2>>"$log" || { cat "$log" >&2; exit 1; }

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The architecture of a PE file, as objdump reads its header: i386 or x86-64.
pe_machine() {
    case $(objdump -f "$1" | sed -n 's/.*file format //p') in
        pei-i386) echo i386 ;;
        pei-x86-64) echo x86-64 ;;
        *) echo unknown ;;
    esac
}

# The names in a DLL's export table, one a line, sorted.
exported_names() {
    objdump -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort
}

# The folders on a drive that a DLL names (OpenSSL's configuration, engine and module folders)
# lie in one only administrators can write, so no user can plant code or configuration there.
names_only_protected_folders() {
    local outside
    # A folder is a drive, a separator and a name: bytes of the relocation table may read "L:\:".
    outside=$({ strings -n 4 "$1"; strings -n 4 -el "$1"; } | grep -E '^[A-Za-z]:[/\\][A-Za-z0-9 ._$~-]' |
        grep -v '^C:/Program Files/Common Files/VEXOPKCS11JNIV3/' || true)
    [ -z "$outside" ] || { echo "$outside" | sed 's/^/    names /'; return 1; }
}

# What a DLL made, opened by the openssl command.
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

# No display, no prompts for Wine's .NET and HTML parts, and the stand-in PC/SC service beside the
# test program preferred to Wine's own (a stub without a service). The clock zone is UTC, as for the
# JVM's verification test, whatever the machine's.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winscard=n,b"
# Debian's wine command always starts the 32-bit loader when it is installed; 64-bit programs need
# the 64-bit one.
wine64_loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
status=0

# One build: its test program under the Wine loader and prefix of its architecture, then what its
# DLL made checked with the openssl command.
run_build() {
    local build=$1
    shift
    local dll=$build/VEXOPKCS11JNIV3.dll started
    started=$(date +%s.%N)
    local machine
    machine=$(pe_machine "$dll")
    local loader winearch
    case $machine in
        i386) loader=(wine) winearch=win32 ;;
        x86-64) loader=(env WINELOADER="$wine64_loader" "$wine64_loader") winearch=win64 ;;
        *) echo "FAIL $dll is no Windows DLL for i386 or x86-64"; status=1; return ;;
    esac
    local tests=$build/tests/windows/windows_tests.exe
    if [ "$(pe_machine "$tests")" != "$machine" ]; then
        echo "FAIL the test program in $build is not built for $machine"
        status=1
        return
    fi
    echo "== $machine: $dll"
    local prefix=$work/wine-$machine
    prefixes+=("$prefix")
    rm -rf "$in/out"
    mkdir -p "$in/out"
    WINEPREFIX=$prefix WINEARCH=$winearch TZ=UTC0 LOCPATH=$work/locale LC_ALL=ko_KR.UTF-8 "${loader[@]}" "$tests" \
        "$(winpath "$dll")" "$(winpath "$in")" "$(winpath "$build/tests/windows/drivers")" \
        "$(winpath "$root/tests/jni/scenarios")" "$@" || status=1

    # An openssl.cnf that allows no algorithm, planted in the crypto library's built-in folder and
    # in the current folder, is not read (each run a process of its own, as the configuration is
    # read at most once); the same file named by OPENSSL_CONF is.
    if [ $# -eq 0 ] || [[ " $* " == *" crypto_configuration "* ]]; then
        local planted_dir="$prefix/drive_c/Program Files/Common Files/VEXOPKCS11JNIV3/OpenSSL"
        mkdir -p "$planted_dir"
        printf 'openssl_conf = planted\n[planted]\nalg_section = planted_algorithms\n[planted_algorithms]\ndefault_properties = provider=planted\n' \
            >"$planted_dir/openssl.cnf"
        cp "$planted_dir/openssl.cnf" "$in/openssl.cnf"
        local expect named shown
        for expect in ignored read; do
            named=()
            shown="a planted openssl.cnf is not read"
            if [ "$expect" = read ]; then
                named=(OPENSSL_CONF='C:\Program Files\Common Files\VEXOPKCS11JNIV3\OpenSSL\openssl.cnf')
                shown="the same file named by OPENSSL_CONF is read"
            fi
            (cd "$in" && env "${named[@]}" VEXO_EXPECT_CONFIGURATION=$expect WINEPREFIX=$prefix WINEARCH=$winearch TZ=UTC0 \
                LOCPATH=$work/locale LC_ALL=ko_KR.UTF-8 "${loader[@]}" "$tests" "$(winpath "$dll")" "$(winpath "$in")" \
                "$(winpath "$build/tests/windows/drivers")" "$(winpath "$root/tests/jni/scenarios")" \
                crypto_configuration | sed "s/^ok crypto_configuration\r\?$/ok crypto_configuration: $shown/") ||
                status=1
        done
        rm -f "$planted_dir/openssl.cnf" "$in/openssl.cnf"
    fi

    check "the DLL names no folder outside C:/Program Files/Common Files/VEXOPKCS11JNIV3" \
        names_only_protected_folders "$dll"
    [ -f "$in/out/enveloped.b64" ] && check "openssl cms -decrypt opens the enveloped data" opens_enveloped
    if [ -f "$in/out/signed.b64" ]; then
        check "openssl cms -verify accepts the signed data" verifies_signed "$in/out/signed.b64" "$in/verify/content.bin"
        check "openssl cms -verify accepts the signed file" verifies_signed "$in/out/signed-file.b64" "$in/hash/abc.bin"
    fi
    printf '%s DLL %s bytes; its run took %.1f s\n' "$machine" "$(stat -c %s "$dll")" \
        "$(echo "$(date +%s.%N) - $started" | bc)"
}

for build in "${builds[@]}"; do run_build "$build" "$@"; done

# The DLLs of all builds export the same names, and each exports every name only once.
if [ ${#builds[@]} -gt 1 ]; then
    first=${builds[0]}/VEXOPKCS11JNIV3.dll
    exported_names "$first" >"$work/exports.first"
    same=0
    for build in "${builds[@]:1}"; do
        exported_names "$build/VEXOPKCS11JNIV3.dll" >"$work/exports.other"
        if ! cmp -s "$work/exports.first" "$work/exports.other"; then
            same=1
            diff "$work/exports.first" "$work/exports.other" | sed "s|^|    |" || true
        fi
    done
    if [ $same -eq 0 ] && [ -s "$work/exports.first" ] && [ -z "$(uniq -d "$work/exports.first")" ]; then
        echo "ok the DLLs export the same $(wc -l <"$work/exports.first") names"
    else
        echo "FAIL the DLLs' export tables differ (< ${builds[0]}, > the other)"
        status=1
    fi
fi

printf 'the whole run took %.1f s\n' "$(echo "$(date +%s.%N) - $run_started" | bc)"
[ $status -eq 0 ] && echo "windows tests passed" || echo "windows tests FAILED"
exit $status
