#!/usr/bin/env bash
# Cross-builds OpenSSL's libcrypto as a static library for Windows (mingw-w64), 32-bit or 64-bit,
# once, from Debian's own openssl source package, and installs its headers and libcrypto.a under
# OUT/install.
#
#   scripts/build-openssl-mingw.sh [OUT [HOST]]
#       OUT   default: build-windows/openssl
#       HOST  i686-w64-mingw32 (32-bit, the default) or x86_64-w64-mingw32 (64-bit)
#
# A second run with the result in place does nothing. Everything lives under OUT, so each
# architecture has its own sources, options and result: the package lists and the sources are
# fetched with a private apt configuration made from the machine's own Debian entries (as
# deb-src), so the machine's apt set-up is not changed. apt checks the source package against the
# suite's signed index before it is unpacked.
#
# Choices baked into the library:
#   mingw / mingw64   OpenSSL's target for the architecture
#   no-module    the legacy provider (classic PKCS#12 ciphers) is built into libcrypto
#   no-asm       plain C, no assembler needed beyond the compiler
#   64-bit time_t: on 32-bit by __MINGW_USE_VC2005_COMPAT, so certificate times after 2038 read
#                right; x86-64 has no other
#   OPENSSLDIR, ENGINESDIR, MODULESDIR in a folder under C:\Program Files, which only
#   administrators can write: the library reads openssl.cnf from there, and a folder any user
#   could write would let them plant a configuration that loads code into every caller. The same
#   folder for both architectures: C:\Program Files exists on 32-bit and on 64-bit Windows and is
#   not redirected for 32-bit programs, while C:\Program Files (x86) does not exist on 32-bit
#   Windows, where any user may create it at the drive's root.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows/openssl}
mkdir -p "$out"
out=$(cd "$out" && pwd)
prefix=$out/install
stamp=$prefix/.built
host=${2:-i686-w64-mingw32}
windir="C:/Program Files/Common Files/VEXOPKCS11JNIV3/OpenSSL"
# The DSO part stays in: through it the library pins its own module, so that an unload cannot
# remove the code of its exit handler.
common=(no-module no-asm no-shared no-tests no-engine)
case $host in
    i686-w64-mingw32) options=(mingw "${common[@]}" -D__MINGW_USE_VC2005_COMPAT) ;;
    x86_64-w64-mingw32) options=(mingw64 "${common[@]}") ;;
    *) echo "unknown host $host: i686-w64-mingw32 or x86_64-w64-mingw32" >&2; exit 1 ;;
esac
# The stamp records the options, so that changing them rebuilds.
[ -f "$stamp" ] && [ -f "$prefix/lib/libcrypto.a" ] && [ "$(cat "$stamp")" = "${options[*]} $windir" ] && exit 0

cross=$host-
command -v ${cross}gcc-posix >/dev/null || { echo "missing ${cross}gcc-posix: run scripts/install-windows-deps.sh" >&2; exit 1; }
jobs=${JOBS:-6}

fetch_sources() {
    local apt_dir=$out/apt
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # The machine's Debian entries, turned into source entries for the same suites.
    local n=0 f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        grep -q 'debian' "$f" || continue
        n=$((n + 1))
        case $f in
            *.sources) sed -e 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/parts/$n.sources" ;;
            *) sed -n -e 's/^deb \(.*debian.*\)/deb-src \1/p' "$f" > "$apt_dir/parts/$n.list" ;;
        esac
    done
    [ "$n" -gt 0 ] || { echo "no Debian entry in the apt sources" >&2; exit 1; }
    local apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
    # A source entry that one of the machine's other repositories does not serve only warns; what
    # matters is whether openssl's source package is found below.
    apt-get "${apt_opts[@]}" -q update >"$out/apt-update.log" 2>&1 || echo "apt-get update reported problems (see $out/apt-update.log)" >&2
    mkdir -p "$out/src"
    cd "$out/src"
    # The newest source version first; an older one when the newest is not (yet) on the mirror.
    local version
    for version in $(apt-cache "${apt_opts[@]}" showsrc openssl | sed -n 's/^Version: //p' | sort -urV); do
        if apt-get "${apt_opts[@]}" -q source --only-source "openssl=$version" >/dev/null 2>"$out/src/fetch.log"; then
            return 0
        fi
        echo "openssl $version could not be fetched; trying an older one" >&2
    done
    cat "$out/src/fetch.log" >&2
    echo "no openssl source package could be fetched" >&2
    exit 1
}

srcdir=$(ls -d "$out"/src/openssl-*/ 2>/dev/null | head -n 1 || true)
if [ -z "$srcdir" ] || [ ! -f "$srcdir/Configure" ]; then
    rm -rf "$out/src"
    fetch_sources
    srcdir=$(ls -d "$out"/src/openssl-*/ | head -n 1)
fi

build=$out/obj
rm -rf "$build" "$prefix"
mkdir -p "$build"
cd "$build"
perl "$srcdir/Configure" "${options[@]}" --cross-compile-prefix=$cross --prefix="$prefix" \
    --openssldir="$windir" CC=gcc-posix CXX=g++-posix >"$out/configure.log"
# Configure makes a path that does not start with "/" relative to the prefix, so the folders the
# library looks in at run time on Windows are set here, in place of ones made from the prefix.
dirs=(OPENSSLDIR="$windir" ENGINESDIR="$windir/engines-3" MODULESDIR="$windir/ossl-modules")
{ make -j"$jobs" build_generated "${dirs[@]}" && make -j"$jobs" libcrypto.a "${dirs[@]}"; } \
    >"$out/make.log" 2>&1 || { tail -n 40 "$out/make.log" >&2; exit 1; }
# Only the archive and the headers (the source tree's and the generated ones) are needed.
mkdir -p "$prefix/lib" "$prefix/include"
cp libcrypto.a "$prefix/lib/"
cp -r "$srcdir/include/openssl" "$prefix/include/"
cp include/openssl/*.h "$prefix/include/openssl/"
rm -rf "$build"
echo "${options[*]} $windir" >"$stamp"
echo "libcrypto for $host in $prefix"
