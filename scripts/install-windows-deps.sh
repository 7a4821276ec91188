#!/usr/bin/env bash
# Installs what the Windows builds and their tests need, when any of it is missing: the 32-bit and
# 64-bit mingw-w64 cross compilers (POSIX threads flavour) and Wine with its 32-bit part (which
# needs the i386 architecture in dpkg) and its 64-bit part. The OpenSSL sources are fetched by scripts/build-openssl-mingw.sh,
# which also needs dpkg-dev to unpack them; the tests make a Korean locale from the locales data.
set -euo pipefail

packages=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine32 wine64 locales dpkg-dev perl make cmake openssl bc)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900)

missing=()
for p in "${packages[@]}"; do
  name=$p
  [ "$p" = wine32 ] && name=wine32:i386
  if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$name")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}"
"${apt_get[@]}" update -q
DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
