#!/usr/bin/env bash
# Makes the Java artifact com.zelk.pkcs11:vexo-jni:VERSION in the Maven repository layout under REPO:
# the jar (the classes of vexo-jni.jar plus each native build under META-INF/native/PLATFORM/), its
# pom, a sources jar and a javadoc jar. `mvn install:install-file -Dfile=... -DpomFile=...`, or REPO
# as a local repository, takes it. Only the JDK's tools are used.
#   make_artifact.sh REPO VERSION CLASSES_JAR POM_IN SOURCE_DIR STRIP PLATFORM=LIBRARY... -- JAVADOC...
# A PLATFORM=LIBRARY pair whose library does not exist is left out (a DLL not built).
set -euo pipefail
repo=$1 version=$2 classes_jar=$3 pom_in=$4 source_dir=$5 strip=$6
shift 6
natives=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do natives+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
javadoc=("$@")

folder=$repo/com/zelk/pkcs11/vexo-jni/$version
base=$folder/vexo-jni-$version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder"

for pair in "${natives[@]}"; do
  platform=${pair%%=*} library=${pair#*=}
  [ -f "$library" ] || continue
  mkdir -p "$work/natives/META-INF/native/$platform"
  copy=$work/natives/META-INF/native/$platform/$(basename "$library")
  cp "$library" "$copy"
  # Only the symbols the JVM looks the natives up by are needed.
  case "$platform" in linux-*) "$strip" --strip-unneeded "$copy" ;; esac
  chmod 0644 "$copy"
done

cp "$classes_jar" "$work/vexo-jni.jar"
[ -d "$work/natives/META-INF" ] && jar --update --file "$work/vexo-jni.jar" -C "$work/natives" META-INF/native
mv "$work/vexo-jni.jar" "$base.jar"

sed "s/@VERSION@/$version/g" "$pom_in" >"$base.pom"

jar --create --file "$base-sources.jar" -C "$source_dir" com/zelk/pkcs11/api -C "$source_dir" com/zelk/pkcs11/intf \
  -C "$source_dir/modules/com.zelk.pkcs11" module-info.java

"${javadoc[@]}" -d "$work/javadoc" >/dev/null
jar --create --file "$base-javadoc.jar" -C "$work/javadoc" .
