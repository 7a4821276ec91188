#!/bin/bash
# Checks that the shared object exports exactly the natives the generated JNI header declares,
# except those listed as still to come (and that none of those is exported already).
# Usage: check_exports.sh LIBRARY HEADER PENDING_LIST
set -euo pipefail
library=$1 header=$2 pending=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

grep -o 'Java_com_zelk_pkcs11_intf_jni_lib_[A-Za-z0-9_]*' "$header" | sort -u >"$work/declared"
{ grep -v '^#' "$pending" | grep -v '^[[:space:]]*$' || true; } |
    sed 's/^/Java_com_zelk_pkcs11_intf_jni_lib_/' | sort -u >"$work/pending"
nm -D --defined-only "$library" | awk '{print $NF}' | sort -u >"$work/exported"

status=0
if [ ! -s "$work/declared" ]; then
    echo "no natives found in $header"
    exit 1
fi
unknown=$(comm -23 "$work/pending" "$work/declared")
if [ -n "$unknown" ]; then
    echo "listed as pending but not declared in the Java class:"; echo "$unknown"; status=1
fi
missing=$(comm -23 <(comm -23 "$work/declared" "$work/pending") "$work/exported")
if [ -n "$missing" ]; then
    echo "declared but not exported:"; echo "$missing"; status=1
fi
landed=$(comm -12 "$work/pending" "$work/exported")
if [ -n "$landed" ]; then
    echo "exported but still listed as pending (remove them from the list):"; echo "$landed"; status=1
fi
extra=$(comm -13 "$work/declared" "$work/exported")
if [ -n "$extra" ]; then
    echo "exported but not declared in the Java class:"; echo "$extra"; status=1
fi
[ $status -eq 0 ] && echo "exports match: $(comm -23 "$work/declared" "$work/pending" | wc -l) natives, $(wc -l <"$work/pending") still to come"
exit $status
