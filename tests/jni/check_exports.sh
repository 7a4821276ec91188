#!/bin/bash
# Checks that the shared object exports exactly the natives the generated JNI header declares.
# Usage: check_exports.sh LIBRARY HEADER
set -euo pipefail
library=$1 header=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

grep -o 'Java_com_zelk_pkcs11_intf_jni_lib_[A-Za-z0-9_]*' "$header" | sort -u >"$work/declared"
nm -D --defined-only "$library" | awk '{print $NF}' | sort -u >"$work/exported"

status=0
if [ ! -s "$work/declared" ]; then
    echo "no natives found in $header"
    exit 1
fi
missing=$(comm -23 "$work/declared" "$work/exported")
if [ -n "$missing" ]; then
    echo "declared but not exported:"; echo "$missing"; status=1
fi
extra=$(comm -13 "$work/declared" "$work/exported")
if [ -n "$extra" ]; then
    echo "exported but not declared in the Java class:"; echo "$extra"; status=1
fi
[ $status -eq 0 ] && echo "exports match: $(wc -l <"$work/declared") natives"
exit $status
