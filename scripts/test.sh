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

# --- Sanitizer runs: core tests, real-time tests and fuzzers -----------------
# The core tests and the real-time checks (with the plug-ins they load) are
# built again under ThreadSanitizer and under AddressSanitizer with
# UndefinedBehaviorSanitizer; any report fails the run. Where clang is
# installed, the AddressSanitizer tree is clang's and also builds the libFuzzer
# fuzzers (tests/fuzz), which then run for a bounded time. KIV_SANITIZERS=0
# skips all of it.
if [ "${KIV_SANITIZERS:-1}" != 0 ]; then
  sanitized_run() { # <build dir> <sanitizer runtime options> <compile flags> <link flags> [cmake args...]
    local dir=$1 options=$2 flags=$3 links=$4
    shift 4
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$links" \
      "-DCMAKE_SHARED_LINKER_FLAGS=$links" "-DCMAKE_MODULE_LINKER_FLAGS=$links" "$@"
    local targets=(kiv_core_tests kiv_realtime_tests)
    local folders=(tests/core tests/realtime)
    if grep -q '^KIV_FUZZ:BOOL=ON' "$dir/CMakeCache.txt"; then
      targets+=(kiv_fuzzers)
      folders+=(tests/fuzz)
    fi
    cmake --build "$dir" --target "${targets[@]}"
    # Only these programs are built: run the tests of their folders alone.
    for tests in "${folders[@]}"; do
      env $options ctest --test-dir "$dir/$tests" --output-on-failure -j "$(nproc)"
    done
  }
  sanitized_run build-tsan "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1" \
    "-fsanitize=thread" "-fsanitize=thread"
  asan_options="ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  asan_flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  asan_runtime=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so 2>/dev/null || true)
  if command -v clang++ >/dev/null && [ -f "$asan_runtime" ]; then
    # clang links its sanitizer runtime into executables only, unless told to
    # share it: the plug-in libraries then find it through the executables.
    # A tree configured with another compiler is configured anew.
    grep -qs '^CMAKE_CXX_COMPILER:.*clang' build-asan/CMakeCache.txt || rm -f build-asan/CMakeCache.txt
    CC=clang CXX=clang++ sanitized_run build-asan "$asan_options" \
      "$asan_flags -shared-libsan -fsanitize=fuzzer-no-link" \
      "$asan_flags -shared-libsan -Wl,-rpath,$(dirname "$asan_runtime")" \
      -DKIV_FUZZ=ON -DKIV_FUZZ_SECONDS="${KIV_FUZZ_SECONDS:-50}"
  else
    sanitized_run build-asan "$asan_options" "$asan_flags" "$asan_flags"
  fi
fi
# --- End of sanitizer runs ---------------------------------------------------
