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

# --- Sanitizer runs: core tests and real-time tests --------------------------
# The core tests and the real-time checks (with the plug-ins they load) are
# built again under ThreadSanitizer and under AddressSanitizer with
# UndefinedBehaviorSanitizer; any report fails the run. KIV_SANITIZERS=0 skips.
if [ "${KIV_SANITIZERS:-1}" != 0 ]; then
  sanitized_run() { # <build dir> <sanitizer runtime options> <compile and link flags>
    local dir=$1 options=$2 flags=$3
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" \
      "-DCMAKE_SHARED_LINKER_FLAGS=$flags" "-DCMAKE_MODULE_LINKER_FLAGS=$flags"
    cmake --build "$dir" --target kiv_core_tests kiv_realtime_tests
    # Only these two test programs are built: run the tests of their folders alone.
    for tests in tests/core tests/realtime; do
      env $options ctest --test-dir "$dir/$tests" --output-on-failure -j "$(nproc)"
    done
  }
  sanitized_run build-tsan "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1" \
    "-fsanitize=thread"
  sanitized_run build-asan "ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1" \
    "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
fi
# --- End of sanitizer runs ---------------------------------------------------
