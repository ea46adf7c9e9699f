#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"

# The Windows build, tested under Wine, where MinGW-w64 and Wine are installed.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
  trap 'WINEPREFIX=$PWD/build-win/wineprefix /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
  scripts/build-windows.sh
  ctest --test-dir build-win -L windows --output-on-failure -j "$(nproc)"
fi
