#!/usr/bin/env bash
# Makes BUILD/vexo_VERSION_amd64.deb from a Release build folder (make release) and checks it with
# lintian (any error fails): the tool in /usr/bin, the native library in /usr/lib/jni (where Debian's
# Java runtimes look for JNI libraries), the jars in /usr/share/java, the manual and the bash
# completion; its maintainer scripts make the tool's class-data archive at installation. picocli
# comes from the libpicocli-java package it depends on, not a copy of its own.
#   scripts/make-deb.sh BUILD
set -euo pipefail
build_dir=$(cd "${1:?usage: make-deb.sh BUILD}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || { echo "make-deb: $build_dir is no configured build folder" >&2; exit 1; }
deb=$build_dir/vexo_${version}_amd64.deb

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
chmod 0755 "$stage"
cmake --install "$build_dir" --prefix "$stage/usr" --strip >/dev/null
mkdir -p "$stage/usr/lib/jni"
mv "$stage/usr/lib/libVEXOPKCS11JNIV3.so" "$stage/usr/lib/jni/"
chmod 0644 "$stage/usr/lib/jni/libVEXOPKCS11JNIV3.so"
rm "$stage/usr/share/java/picocli.jar"
doc=$stage/usr/share/doc/vexo
mkdir -p "$doc"
cp "$root/packaging/debian/copyright" "$doc/copyright"
sed "s/@VERSION@/$version/g" "$root/packaging/debian/changelog.in" | gzip -9n >"$doc/changelog.gz"
gzip -9n "$stage/usr/share/man/man1/vexo.1"
find "$stage/usr" -type d -exec chmod 0755 {} +
find "$stage/usr" -type f ! -path '*/bin/*' ! -path '*/lib/vexo/*' -exec chmod 0644 {} +

mkdir -p "$stage/DEBIAN"
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/g" -e "s/@INSTALLED_SIZE@/$installed_size/" "$root/packaging/debian/control.in" \
  >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k 2) >"$stage/DEBIAN/md5sums"
# The tool's class-data archive is made where the package is installed (it records the installed
# jars), made again when a Java runtime or picocli changes, and removed with the package.
for script in postinst prerm postrm; do
  install -m 0755 "$root/packaging/debian/$script" "$stage/DEBIAN/$script"
done
cp "$root/packaging/debian/triggers" "$stage/DEBIAN/triggers"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums" "$stage/DEBIAN/triggers"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "made $deb ($(stat -c %s "$deb") bytes)"

# lintian's errors fail the package; its warnings and notes are shown.
lintian --fail-on error --no-tag-display-limit "$deb" || { echo "make-deb: lintian reports errors" >&2; exit 1; }
