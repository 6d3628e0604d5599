#!/usr/bin/env bash
# Fetches and builds, once, the Windows libraries of the cross build under
# build/windows-deps/: SDL2 (a static Release library with only the subsystems the
# editor uses) from Debian's source package of the version the Linux build uses
# (tools/sdl-build.sh), and GoogleTest (with --tests) from Debian's googletest sources in
# /usr/src/googletest.
# A finished library leaves a stamp; later runs find it and build nothing.
#   build-deps.sh [--tests]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tools/sdl-build.sh"
deps="$root/build/windows-deps"
prefix="$deps/prefix"
toolchain="$root/tools/windows/mingw-w64-x86_64.cmake"
jobs="$(nproc)"
want_tests=0
[ "${1:-}" = "--tests" ] && want_tests=1
mkdir -p "$deps" "$prefix"

build_googletest() {
  [ -f "$deps/googletest.done" ] && return 0
  rm -rf "$deps/googletest-build"
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON \
    -DINSTALL_GTEST=ON >"$deps/googletest-configure.log"
  cmake --build "$deps/googletest-build" -j "$jobs" >"$deps/googletest-build.log"
  cmake --install "$deps/googletest-build" >/dev/null
  rm -rf "$deps/googletest-build"
  touch "$deps/googletest.done"
}

# The editor needs video, events, timers and the renderers; the rest stays out.
build_sdl2 "$deps" "" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSDL2_DISABLE_SDL2MAIN=OFF \
  -DSDL_RENDER_D3D=ON -DSDL_OPENGL=ON
[ "$want_tests" -eq 1 ] && build_googletest
exit 0
