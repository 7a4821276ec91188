#!/usr/bin/env bash
# Takes the vsmartcard virtual reader driver (libifdvpcd.so) out of Debian's vsmartcard-vpcd package
# into OUT, for the tests' private PC/SC daemon. The package itself is never installed: installed, it
# would register the reader with the machine's own daemon, which then waits for a virtual card on
# every network address.
#   scripts/extract-vpcd.sh OUT
set -euo pipefail
out=${1:?usage: extract-vpcd.sh OUT}
driver=usr/lib/pcsc/drivers/serial/libifdvpcd.so
[ -e "$out/libifdvpcd.so" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The download runs as apt's own user, which must be able to write the folder.
chmod 0755 "$work"
# apt-get download writes into the current folder and needs no root; on a machine whose package
# lists were never fetched it finds nothing, so they are fetched once then.
if ! (cd "$work" && apt-get download -q vsmartcard-vpcd >/dev/null); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q >/dev/null
  (cd "$work" && apt-get download -q vsmartcard-vpcd >/dev/null)
fi
dpkg-deb -x "$work"/vsmartcard-vpcd_*.deb "$work/root"
mkdir -p "$out"
# The package names the driver through a link to the versioned file; the copy is the file itself.
cp -L "$work/root/$driver" "$out/libifdvpcd.so.tmp"
chmod 0644 "$out/libifdvpcd.so.tmp"
mv "$out/libifdvpcd.so.tmp" "$out/libifdvpcd.so"
