#!/usr/bin/env bash
# Installs what is missing, builds the Windows program and runs its tests under Wine,
# builds every Linux test with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# them through CTest, then the short fuzz run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/tools/deps.sh"
ensure_packages "${TEST_PACKAGES[@]}"
ensure_packages "$(clang_runtime_package)"
jobs="$(nproc)"

# The Windows program, cross-built (SDL2 and GoogleTest are built once and kept under
# build/), and its core tests under Wine.
"$here/tools/build-windows.sh" --tests
ctest --test-dir "$here/build/windows" --output-on-failure -j "$jobs"

# The Linux tests; the Wine window tests among them drive the Windows program.
cmake -S "$here" -B "$here/build/test" -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON \
  -DVARNOK_BENCH=ON -DVARNOK_WINDOWS_PROGRAM="$here/build/windows/varnok.exe" >/dev/null
cmake --build "$here/build/test" -j "$jobs"
ctest --test-dir "$here/build/test" --output-on-failure -j "$jobs" -LE fuzz

# libFuzzer needs clang: a separate build of the fuzz targets only.
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOK_TESTS=OFF -DVARNOK_FUZZ=ON >/dev/null
cmake --build "$here/build/fuzz" -j "$jobs"
ctest --test-dir "$here/build/fuzz" --output-on-failure -L fuzz
