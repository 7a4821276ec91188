#!/bin/bash
# Checks that the shared object exports exactly the natives the generated JNI headers declare: those
# of the specified class and of the library's extension class, and nothing else.
# Usage: check_exports.sh LIBRARY HEADER_DIR
set -euo pipefail
library=$1 headers=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat "$headers"/com_zelk_pkcs11_intf_jni_*.h |
    grep -oE 'Java_com_zelk_pkcs11_intf_jni_(lib|ext_Natives)_[A-Za-z0-9_]*' | sort -u >"$work/declared"
nm -D --defined-only "$library" | awk '{print $NF}' | sort -u >"$work/exported"

status=0
if ! grep -q '^Java_com_zelk_pkcs11_intf_jni_lib_' "$work/declared"; then
    echo "no natives of the specified class found in $headers"
    exit 1
fi
missing=$(comm -23 "$work/declared" "$work/exported")
if [ -n "$missing" ]; then
    echo "declared but not exported:"; echo "$missing"; status=1
fi
extra=$(comm -13 "$work/declared" "$work/exported")
if [ -n "$extra" ]; then
    echo "exported but not declared in the Java classes:"; echo "$extra"; status=1
fi
[ $status -eq 0 ] && echo "exports match: $(grep -c _jni_lib_ "$work/declared") natives of lib, $(grep -c _ext_Natives_ "$work/declared" || true) of ext"
exit $status
