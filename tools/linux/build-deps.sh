#!/usr/bin/env bash
# Builds, once, the static SDL2 of the Linux release under build/linux-deps/prefix from
# Debian's source package of the version the developers' build uses (tools/sdl-build.sh).
# Only video, events, timers and the message box go in. SDL still loads the X11, Wayland,
# libdecor and D-Bus libraries at run time, so the program asks for none of them.
# A finished library leaves a stamp; later runs find it and build nothing.
#   tools/linux/build-deps.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tools/sdl-build.sh"

# Sections per function, so that the program's --gc-sections drops what it never calls.
# Without XInput2: 2.26.5 warps the pointer through XIGetClientPointer without checking
# that libXi was loaded, and crashes on desktops that lack it; XFixes goes with it (its
# pointer barriers are XInput2's, and the editor confines no pointer). The renderer and GL
# stay out: the window surface is X11's own shared-memory image.
build_sdl2 "$root/build/linux-deps" "video-only no-xinput2-xfixes sections" \
  -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" \
  -DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_KMSDRM=OFF -DSDL_OFFSCREEN=OFF \
  -DSDL_RPI=OFF -DSDL_VIVANTE=OFF -DSDL_DIRECTFB=OFF -DSDL_LIBSAMPLERATE=OFF -DSDL_RPATH=OFF \
  -DSDL_X11=ON -DSDL_X11_SHARED=ON -DSDL_X11_XINPUT=OFF -DSDL_X11_XFIXES=OFF \
  -DSDL_WAYLAND=ON -DSDL_WAYLAND_SHARED=ON -DSDL_WAYLAND_LIBDECOR_SHARED=ON
