#!/usr/bin/env bash
# The Java artifact as a user of it sees it: a program with only the jar on its class path (no
# java.library.path, no library on the loader's search path) signs with a PKCS#12 file and verifies,
# so the jar unpacks its own native build; openssl checks the signature. The same on the module path,
# two JVMs at once into the same empty temporary folder, and a folder of that name that someone else
# made is not used. Also: the layout, pom, sources and javadoc jars.
#   artifact_test.sh JAVA REPO VERSION SOFT_TOKENS_DIR
set -euo pipefail
java=$1 repo=$2 version=$3 tokens=$4
here=$(cd "$(dirname "$0")" && pwd)
folder=$repo/com/zelk/pkcs11/vexo-jni/$version
jar=$folder/vexo-jni-$version.jar
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "artifact_test: $*" >&2; exit 1; }

for part in .jar .pom -sources.jar -javadoc.jar; do
  [ -s "$folder/vexo-jni-$version$part" ] || fail "missing vexo-jni-$version$part"
done
python3 - "$folder/vexo-jni-$version.pom" "$version" <<'PY'
import sys, xml.etree.ElementTree as et
ns = {"m": "http://maven.apache.org/POM/4.0.0"}
pom = et.parse(sys.argv[1]).getroot()
got = [pom.find("m:" + k, ns).text for k in ("groupId", "artifactId", "version", "packaging")]
assert got == ["com.zelk.pkcs11", "vexo-jni", sys.argv[2], "jar"], got
PY
listing=$(unzip -l "$jar")
for entry in module-info.class META-INF/native/linux-x86_64/libVEXOPKCS11JNIV3.so \
  com/zelk/pkcs11/intf/jni/lib.class com/zelk/pkcs11/api/SoftwareToken.class; do
  grep -q " $entry\$" <<<"$listing" || fail "the jar has no $entry"
done
# Listings are read whole before they are searched: grep -q stops early, and under pipefail the
# writer's broken pipe would count as a failure.
sources=$(unzip -l "$folder/vexo-jni-$version-sources.jar")
grep -q ' com/zelk/pkcs11/api/SoftwareToken.java$' <<<"$sources" || fail "the sources jar has no API source"
javadoc=$(unzip -l "$folder/vexo-jni-$version-javadoc.jar")
grep -q ' index.html$' <<<"$javadoc" || fail "the javadoc jar has no index"
module=$("$java" -XX:-UsePerfData -p "$jar" --describe-module com.zelk.pkcs11)
grep -q '^exports com.zelk.pkcs11.api$' <<<"$module" || fail "the module does not export the API: $module"

# Each run gets an empty temporary folder and no other way to the library.
run() {
  local tmp=$1 out=$2
  shift 2
  env -u LD_LIBRARY_PATH "$java" -XX:-UsePerfData -Djava.io.tmpdir="$tmp" "$@" "$here/ArtifactSign.java" \
    "$tokens/modern.p12" modern-pass "$out"
}
check_signature() {
  openssl cms -verify -inform DER -binary -noverify -in "$1" -out /dev/null 2>/dev/null || fail "openssl rejects $1"
}

mkdir -m 0700 "$work/tmp"
run "$work/tmp" "$work/class-path.p7s" -cp "$jar"
check_signature "$work/class-path.p7s"
user=$("$java" -XshowSettings:properties -version 2>&1 | awk -F' = ' '/user.name/ {print $2}' | tr -c 'A-Za-z0-9_.\n-' _)
unpacked=$work/tmp/vexo-jni-$user
[ -d "$unpacked" ] || fail "nothing unpacked into $unpacked"
[ "$(stat -c %a "$unpacked")" = 700 ] || fail "$unpacked is not owner-only: $(stat -c %a "$unpacked")"
ls "$unpacked" | grep -Eq '^libVEXOPKCS11JNIV3-linux-x86_64-[0-9a-f]{64}\.so$' || fail "no hash-named library: $(ls "$unpacked")"
[ "$(ls "$unpacked" | wc -l)" = 1 ] || fail "left-overs beside the library: $(ls "$unpacked")"

# The module path; then two JVMs unpacking at once into a fresh folder.
run "$work/tmp" "$work/module-path.p7s" -p "$jar" --add-modules com.zelk.pkcs11
check_signature "$work/module-path.p7s"
mkdir -m 0700 "$work/race"
run "$work/race" "$work/first.p7s" -cp "$jar" &
first=$!
run "$work/race" "$work/second.p7s" -cp "$jar" || fail "the second of two JVMs at once failed"
wait "$first" || fail "the first of two JVMs at once failed"
[ "$(ls "$work/race/vexo-jni-$user" | wc -l)" = 1 ] || fail "two JVMs left: $(ls "$work/race/vexo-jni-$user")"

# A folder of that name that anyone may write is not trusted: the library goes elsewhere.
mkdir -m 0700 "$work/planted"
mkdir -m 0777 "$work/planted/vexo-jni-$user"
run "$work/planted" "$work/planted.p7s" -cp "$jar"
[ -z "$(ls -A "$work/planted/vexo-jni-$user")" ] || fail "the library went into a folder others may write"
echo "artifact_test: the jar alone signs and verifies (class path, module path, two JVMs at once)"
