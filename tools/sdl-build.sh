# shellcheck shell=bash
# Sourced by tools/{windows,linux,web}/build-deps.sh: the one build of a static SDL2 from
# Debian's source package (tools/sdl-source.sh), with what every build leaves out, and
# the library's file names (in its error texts) without the folders it is built in, so
# that the built files are the same in any checkout. Each script adds its own options.
#   build_sdl2 <deps folder> <recipe words> [--emcmake] [<cmake option>...]
# It installs into <deps folder>/prefix. The stamp <deps folder>/sdl2.done names what was
# built (the source version and the recipe); a later call for the same builds nothing. A
# new build starts from an empty prefix, and the stamps of whatever else the folder
# installed there go with it. --emcmake configures through Emscripten's emcmake.
sdl_build_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build_sdl2() {
  local deps="$1" words="$2" version
  shift 2
  local configure=(cmake)
  if [ "${1:-}" = "--emcmake" ]; then
    configure=(emcmake cmake)
    shift
  fi
  version="$(dpkg-query -W -f='${source:Version}' libsdl2-dev)"
  local recipe="$version ${words:+$words }without-build-paths"
  [ -f "$deps/sdl2.done" ] && [ "$(cat "$deps/sdl2.done")" = "$recipe" ] && return 0

  local prefix="$deps/prefix" build="$deps/sdl2-build" src
  rm -rf "$build" "$prefix"
  mkdir -p "$deps"
  rm -f "$deps"/*.done
  src="$("$sdl_build_root/tools/sdl-source.sh")"
  # No audio, input devices beyond keyboard and mouse, power, locale or Vulkan in any.
  "${configure[@]}" -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PROJECT_SDL2_INCLUDE="$sdl_build_root/tools/sdl2-build-paths.cmake" \
    -DVARNOK_PREFIX_MAPS="$src=sdl2;$build=sdl2-build" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF \
    "$@" >"$deps/sdl2-configure.log"
  cmake --build "$build" -j "${VARNOK_JOBS:-$(nproc)}" >"$deps/sdl2-build.log"
  cmake --install "$build" >/dev/null
  rm -rf "$build"
  echo "$recipe" >"$deps/sdl2.done"
}
