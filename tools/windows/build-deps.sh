#!/usr/bin/env bash
# Fetches and builds, once, the Windows libraries of the cross build under
# build/windows-deps/: SDL2 (a static Release library with only the subsystems the
# editor uses) from Debian's source package of the version the Linux build uses, and
# GoogleTest (with --tests) from Debian's googletest sources in /usr/src/googletest.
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

# apt-get source with a private source list and private list and cache directories:
# the machine's own package lists stay as they are. The deb-src entries mirror the
# machine's own Debian (or Ubuntu) entries for its release.
fetch_source() {
  local package="$1" version="$2" apt="$deps/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
  # shellcheck disable=SC1091
  local codename
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  deb_src_entries "$codename" >"$apt/sources.list.d/source.list"
  if [ ! -s "$apt/sources.list.d/source.list" ]; then
    echo "build-deps: no Debian package source for '$codename' found in /etc/apt" >&2
    exit 1
  fi
  local opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -q update >"$apt/update.log" 2>&1 ||
    { cat "$apt/update.log" >&2; exit 1; }
  (cd "$deps/src" && apt-get "${opts[@]}" -q source --download-only "$package=$version")
}

# One "deb-src" line per entry of the machine's sources (one-line or deb822 format) that
# names the release itself; third-party repositories are left out.
deb_src_entries() {
  local codename="$1" file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v rel="$codename" '$1 == "deb" {
        opts = ""; i = 2
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i " "; i++ }
        if ($(i + 1) == rel) { line = "deb-src " opts; for (j = i; j <= NF; j++) line = line $j " "; print line }
      }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v rel="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " rel " ")) {
          n = split(uris, u, " ")
          for (k = 1; k <= n; k++)
            print "deb-src " (keyring != "" ? "[signed-by=" keyring "] " : "") u[k] " " rel " " comps
        }
        types = uris = suites = comps = keyring = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ /, "")
        if (key == "Types") types = $0; else if (key == "URIs") uris = $0
        else if (key == "Suites") suites = $0; else if (key == "Components") comps = $0
        else if (key == "Signed-By") keyring = $0 }
      END { flush() }' "$file"
  done
}

build_sdl2() {
  local version recipe
  version="$(dpkg-query -W -f='${source:Version}' libsdl2-dev)"
  # The stamp names what was built: a library of another version or recipe is built anew.
  recipe="$version without-build-paths"
  [ -f "$deps/sdl2.done" ] && [ "$(cat "$deps/sdl2.done")" = "$recipe" ] && return 0
  rm -rf "$deps/src" "$deps/sdl2-build"
  fetch_source libsdl2 "$version"
  (cd "$deps/src" && dpkg-source --no-check -x ./*.dsc sdl2 >/dev/null)
  # The editor needs video, events, timers and the renderers; the rest stays out.
  # The library's own file names (in its error texts) without the checkout's path, so that
  # the program file is the same whichever folder it is built in.
  cmake -S "$deps/src/sdl2" -B "$deps/sdl2-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PROJECT_SDL2_INCLUDE="$root/tools/windows/sdl2-build-paths.cmake" \
    -DVARNOK_PREFIX_MAPS="$deps/src/sdl2=sdl2;$deps/sdl2-build=sdl2-build" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF \
    -DSDL_RENDER_D3D=ON -DSDL_OPENGL=ON >"$deps/sdl2-configure.log"
  cmake --build "$deps/sdl2-build" -j "$jobs" >"$deps/sdl2-build.log"
  cmake --install "$deps/sdl2-build" >/dev/null
  rm -rf "$deps/src" "$deps/sdl2-build"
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
