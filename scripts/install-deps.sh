#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the benchmarks need, when any is
# missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libssl-dev openssl
  openjdk-17-jdk-headless
  libgtest-dev
  junit5
  libpicocli-java libbcpkix-java
  libp11-kit-dev
  softhsm2 opensc
  pcscd libpcsclite-dev vsmartcard-vpcd
  libbcprov-java libbcpkix-java
  gnuplot-nox python3 time
  clang-format-14 clang-tidy-14
  gnutls-bin libnss3-tools
)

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
