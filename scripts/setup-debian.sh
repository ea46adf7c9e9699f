#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing.
# Run as root on Debian 12.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libboost-dev libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev
  juce-modules-source-data   # VST3 SDK interfaces and base/, PreSonus extensions
  dpf-source                 # CLAP headers
)
if [ "${KIV_SANITIZERS:-1}" != 0 ]; then
  # clang and its sanitizer and libFuzzer runtimes: the fuzzers.
  packages+=(clang libclang-rt-dev)
fi
if [ "${KIV_WINDOWS:-1}" != 0 ]; then
  # googletest: its sources are built for the Windows test programs.
  packages+=(g++-mingw-w64-x86-64-posix wine64 googletest)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
