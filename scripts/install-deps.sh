#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing:
#   build    what the library, the jars, the tool, its manual and the Java artifact are built with
#   test     what the tests run against (make test, make demo, make format-check, make naming-check)
#   bench    what the benchmarks need beside the tests' peers
#   package  what makes and checks the Debian package (make deb)
#   scripts/install-deps.sh SET...   (no set: build)
# Nothing outside a set is installed; in particular the tests' virtual card reader is never
# installed as a package (scripts/extract-vpcd.sh takes its driver into the build folder).
set -euo pipefail

build=(
  g++ cmake make pkg-config
  libssl-dev
  openjdk-17-jdk-headless
  libpicocli-java
  libp11-kit-dev
  libpcsclite-dev
)
test=(
  openssl
  libgtest-dev
  junit5
  libbcprov-java libbcpkix-java
  softhsm2 opensc gnutls-bin
  pcscd iproute2 man-db
  python3
  clang-format-14 clang-tidy-14
  gnutls-bin libnss3-tools
)
bench=(
  gnuplot-nox python3 time
)
package=(
  lintian
)

sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(build)
packages=()
for set in "${sets[@]}"; do
  case "$set" in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    package) packages+=("${package[@]}") ;;
    *) echo "install-deps: no package set '$set' (build, test, bench, package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
