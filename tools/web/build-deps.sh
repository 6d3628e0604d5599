#!/usr/bin/env bash
# Builds, once, SDL2 for the browser under build/web-deps/: a static library of Debian's
# source package (tools/sdl-build.sh) with Emscripten, with only video and events.
# Its configure step runs some 300 compiler checks: the finished library leaves a stamp
# naming what was built, and later runs build nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tools/sdl-build.sh"
# Debian's emscripten finds acorn only among Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# The whole output first: head would close the pipe while emcc still writes.
emcc_version="$(emcc --version)"
build_sdl2 "$root/build/web-deps" "${emcc_version%%$'\n'*} video-events" --emcmake \
  -DSDL_FILESYSTEM=OFF -DSDL_FILE=OFF -DSDL_THREADS=OFF -DSDL_LOADSO=OFF -DSDL_CPUINFO=OFF \
  -DSDL_RENDER=OFF -DSDL_OPENGL=OFF
