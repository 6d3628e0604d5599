#!/usr/bin/env bash
# Builds, once, SDL2 for the browser under build/web-deps/: a static library of Debian's
# source package (tools/sdl-source.sh) with Emscripten, with only video and events.
# Its configure step runs some 300 compiler checks: the finished library leaves a stamp
# naming what was built, and later runs build nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="$root/build/web-deps"
prefix="$deps/prefix"
jobs="${VARNOK_JOBS:-$(nproc)}"
# Debian's emscripten finds acorn only among Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

version="$(dpkg-query -W -f='${source:Version}' libsdl2-dev)"
# The whole output first: head would close the pipe while emcc still writes.
emcc_version="$(emcc --version)"
recipe="$version ${emcc_version%%$'\n'*} video-events without-build-paths"
[ -f "$deps/sdl2.done" ] && [ "$(cat "$deps/sdl2.done")" = "$recipe" ] && exit 0

src="$("$root/tools/sdl-source.sh")"
rm -rf "$deps/sdl2-build" "$prefix"
mkdir -p "$deps"
emcmake cmake -S "$src" -B "$deps/sdl2-build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PROJECT_SDL2_INCLUDE="$root/tools/sdl2-build-paths.cmake" \
  -DVARNOK_PREFIX_MAPS="$src=sdl2;$deps/sdl2-build=sdl2-build" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
  -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_FILE=OFF \
  -DSDL_THREADS=OFF -DSDL_LOADSO=OFF -DSDL_CPUINFO=OFF -DSDL_RENDER=OFF -DSDL_OPENGL=OFF \
  -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF >"$deps/sdl2-configure.log"
cmake --build "$deps/sdl2-build" -j "$jobs" >"$deps/sdl2-build.log"
cmake --install "$deps/sdl2-build" >/dev/null
rm -rf "$deps/sdl2-build"
echo "$recipe" >"$deps/sdl2.done"
