#!/usr/bin/env bash
# The Debian package of BUILD (make deb): unpacked into a scratch root, it holds the tool, the
# library, the jars, the manual and the completion, depends on runtime packages only, and its vexo
# prints its version and signs with a PKCS#12 file a signature that it and openssl verify;
# installed by dpkg into another, its class-data archive is made, used, and removed by the purge.
#   deb_test.sh BUILD
set -euo pipefail
build_dir=$(cd "${1:?usage: deb_test.sh BUILD}" && pwd)
deb=$(ls "$build_dir"/vexo_*_amd64.deb)
version=$(dpkg-deb --field "$deb" Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

depends=$(dpkg-deb --field "$deb" Depends)
for needed in libssl3 libpcsclite1 java17-runtime-headless libpicocli-java; do
  grep -q "$needed" <<<"$depends" || fail "no dependency on $needed: $depends"
done
for test_only in softhsm opensc vsmartcard junit bouncycastle libbcp gtest gnuplot pcscd; do
  grep -qi "$test_only" <<<"$depends" && fail "a test package among the dependencies: $depends"
done

scratch=$work/root
dpkg-deb -x "$deb" "$scratch"
for file in usr/bin/vexo usr/lib/jni/libVEXOPKCS11JNIV3.so usr/share/java/vexo-jni.jar usr/share/java/vexo.jar \
  usr/share/man/man1/vexo.1.gz usr/share/bash-completion/completions/vexo usr/share/doc/vexo/copyright; do
  [ -e "$scratch/$file" ] || fail "the package has no /$file"
done
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -Ev '^\./(usr/?|usr/.*)?$' && fail "files outside /usr"
file "$scratch/usr/lib/jni/libVEXOPKCS11JNIV3.so" | grep -q 'not stripped' && fail "the library is not stripped"
# The dependency libpicocli-java, as installed on this machine, stands where the package puts it.
ln -s /usr/share/java/picocli.jar "$scratch/usr/share/java/picocli.jar"

[ "$("$scratch/usr/bin/vexo" --version)" = "vexo $version" ] || fail "vexo --version: $("$scratch/usr/bin/vexo" --version)"

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Deb Test Signer" -addext "keyUsage=critical,digitalSignature,nonRepudiation" 2>/dev/null
VEXO_TEST_PASSWORD=deb-pass openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" \
  -out "$work/signer.p12" -passout env:VEXO_TEST_PASSWORD
echo "signed from the Debian package" >"$work/content.txt"
VEXO_TEST_PASSWORD=deb-pass "$scratch/usr/bin/vexo" sign --p12 "$work/signer.p12" \
  --pin-source env:VEXO_TEST_PASSWORD "$work/content.txt"
"$scratch/usr/bin/vexo" verify --CAfile "$work/cert.pem" "$work/content.txt.p7s" -o "$work/verified.txt"
cmp "$work/content.txt" "$work/verified.txt" || fail "the verified content differs"
openssl cms -verify -inform DER -binary -CAfile "$work/cert.pem" -in "$work/content.txt.p7s" -out /dev/null 2>/dev/null ||
  fail "openssl rejects the package's signature"

# Installed by dpkg into a root of its own (its maintainer scripts run beside it, on DPKG_ROOT, as
# dpkg does for a system being set up): the installation makes the class-data archive for the
# installed jars, the tool maps it (a JVM told to share classes fails when it cannot), and a purge
# leaves nothing of the package behind, the archive included.
installed=$work/installed
mkdir -p "$installed/var/lib/dpkg/info" "$installed/var/lib/dpkg/updates" "$installed/var/lib/dpkg/triggers" \
  "$installed/usr/share/java"
touch "$installed/var/lib/dpkg/status"
ln -s /usr/share/java/picocli.jar "$installed/usr/share/java/picocli.jar"
in_root() { dpkg --root="$installed" --force-script-chrootless --force-depends --log=/dev/null "$@"; }
in_root --install "$deb" >/dev/null 2>"$work/dpkg.log" || fail "dpkg cannot install the package: $(cat "$work/dpkg.log")"
[ -s "$installed/usr/share/java/vexo.jsa" ] || fail "no class-data archive after the installation"
shared=$(JAVA_TOOL_OPTIONS=-Xshare:on "$installed/usr/bin/vexo" --version 2>"$work/shared.log") ||
  fail "the installed tool does not start from its archive: $(cat "$work/shared.log")"
[ "$shared" = "vexo $version" ] || fail "vexo --version from the archive: $shared"
in_root --purge vexo >/dev/null 2>"$work/dpkg.log" || fail "dpkg cannot purge the package: $(cat "$work/dpkg.log")"
[ ! -e "$installed/usr/share/java/vexo.jsa" ] || fail "the class-data archive is left after the purge"
left=$(find "$installed/usr" -type f)
[ -z "$left" ] || fail "files left after the purge: $left"

echo "deb_test: $(basename "$deb") unpacks, and its vexo prints its version, signs and verifies; installed, it" \
  "starts from the class-data archive its installation made, which its purge removes"
