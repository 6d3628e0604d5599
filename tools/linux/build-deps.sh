#!/usr/bin/env bash
# Builds, once, the static SDL2 of the Linux release under build/linux-deps/prefix from
# Debian's source package of the version the developers' build uses (tools/sdl-source.sh).
# Only video, events, timers and the message box go in. SDL still loads the X11, Wayland,
# libdecor and D-Bus libraries at run time, so the program asks for none of them.
# A finished library leaves a stamp; later runs find it and build nothing.
#   tools/linux/build-deps.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="$root/build/linux-deps"
prefix="$deps/prefix"
jobs="$(nproc)"
mkdir -p "$deps"

version="$(dpkg-query -W -f='${source:Version}' libsdl2-dev)"
# The stamp names what was built: a library of another version or recipe is built anew.
recipe="$version video-only no-xinput2-xfixes sections without-build-paths"
[ -f "$deps/sdl2.done" ] && [ "$(cat "$deps/sdl2.done")" = "$recipe" ] && exit 0
rm -rf "$deps/sdl2-build" "$prefix" "$deps/sdl2.done"
src="$("$root/tools/sdl-source.sh")"
# Sections per function, so that the program's --gc-sections drops what it never calls;
# no checkout or build folder in the library's file names.
cflags="-ffunction-sections -fdata-sections"
# Without XInput2: 2.26.5 warps the pointer through XIGetClientPointer without checking
# that libXi was loaded, and crashes on desktops that lack it; XFixes goes with it (its
# pointer barriers are XInput2's, and the editor confines no pointer). The renderer, GL and
# Vulkan stay out: the window surface is X11's own shared-memory image.
cmake -S "$src" -B "$deps/sdl2-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PROJECT_SDL2_INCLUDE="$root/tools/sdl2-build-paths.cmake" \
  -DVARNOK_PREFIX_MAPS="$src=sdl2;$deps/sdl2-build=sdl2-build" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
  -DSDL_POWER=OFF -DSDL_RENDER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_KMSDRM=OFF -DSDL_OFFSCREEN=OFF \
  -DSDL_RPI=OFF -DSDL_VIVANTE=OFF -DSDL_DIRECTFB=OFF -DSDL_LIBSAMPLERATE=OFF -DSDL_RPATH=OFF \
  -DSDL_X11=ON -DSDL_X11_SHARED=ON -DSDL_X11_XINPUT=OFF -DSDL_X11_XFIXES=OFF \
  -DSDL_WAYLAND=ON -DSDL_WAYLAND_SHARED=ON -DSDL_WAYLAND_LIBDECOR_SHARED=ON \
  >"$deps/sdl2-configure.log"
cmake --build "$deps/sdl2-build" -j "$jobs" >"$deps/sdl2-build.log"
cmake --install "$deps/sdl2-build" >/dev/null
rm -rf "$deps/sdl2-build"
echo "$recipe" >"$deps/sdl2.done"
