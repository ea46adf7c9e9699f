#!/usr/bin/env bash
# Cross-builds every deliverable for 64-bit Windows with MinGW-w64 (installing
# missing packages first). The plug-ins land in build-win/bundles/:
#   twName.vst3/Contents/x86_64-win/twName.vst3   and   twName.clap
# together with the checks that scripts/test.sh runs under Wine
# (`cmake --build build-win` afterwards builds the other test programs too).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh

build=${KIV_WINDOWS_BUILD_DIR:-build-win}
toolchain=$PWD/cmake/mingw-w64.cmake

# GoogleTest for the Windows test programs, built once from Debian's sources.
gtest=$PWD/$build/googletest
if [ ! -e "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$build/googletest-build" --target install >/dev/null
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DGTest_DIR="$gtest/lib/cmake/GTest"
cmake --build "$build" --target kiv_windows
