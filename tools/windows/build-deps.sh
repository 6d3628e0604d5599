#!/usr/bin/env bash
# Fetches and builds, once, the Windows libraries of the cross build under
# build/windows-deps/: SDL2 (a static Release library with only the subsystems the
# editor uses) from Debian's source package of the version the Linux build uses, as
# tools/sdl-source.sh unpacks it, and GoogleTest (with --tests) from Debian's googletest
# sources in /usr/src/googletest.
# A finished library leaves a stamp; later runs find it and build nothing.
#   build-deps.sh [--tests]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="$root/build/windows-deps"
prefix="$deps/prefix"
toolchain="$root/tools/windows/mingw-w64-x86_64.cmake"
jobs="$(nproc)"
want_tests=0
[ "${1:-}" = "--tests" ] && want_tests=1
mkdir -p "$deps" "$prefix"

build_sdl2() {
  local version recipe
  version="$(dpkg-query -W -f='${source:Version}' libsdl2-dev)"
  # The stamp names what was built: a library of another version or recipe is built anew.
  recipe="$version without-build-paths"
  [ -f "$deps/sdl2.done" ] && [ "$(cat "$deps/sdl2.done")" = "$recipe" ] && return 0
  rm -rf "$deps/sdl2-build"
  local src
  src="$("$root/tools/sdl-source.sh")"
  # The editor needs video, events, timers and the renderers; the rest stays out.
  # The library's own file names (in its error texts) without the checkout's path, so that
  # the program file is the same whichever folder it is built in.
  cmake -S "$src" -B "$deps/sdl2-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PROJECT_SDL2_INCLUDE="$root/tools/sdl2-build-paths.cmake" \
    -DVARNOK_PREFIX_MAPS="$src=sdl2;$deps/sdl2-build=sdl2-build" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF \
    -DSDL_RENDER_D3D=ON -DSDL_OPENGL=ON >"$deps/sdl2-configure.log"
  cmake --build "$deps/sdl2-build" -j "$jobs" >"$deps/sdl2-build.log"
  cmake --install "$deps/sdl2-build" >/dev/null
  rm -rf "$deps/sdl2-build"
  echo "$recipe" >"$deps/sdl2.done"
}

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

build_sdl2
[ "$want_tests" -eq 1 ] && build_googletest
exit 0
