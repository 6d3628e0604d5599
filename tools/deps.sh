# Sourced by run.sh and test.sh: makes sure the Debian packages they need are there.
# As root it installs what is missing; as another user it prints the one line to run.

RUN_PACKAGES=(cmake make g++ pkg-config libsdl2-dev)
# The Windows build (tools/build-windows.sh): MinGW-w64 compilers, dpkg-dev for the SDL2
# source package, and GoogleTest's sources for the cross-built tests.
WINDOWS_PACKAGES=(cmake make g++ pkg-config libsdl2-dev g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev googletest)
# The Linux release's static SDL2 (tools/linux/build-deps.sh): the headers of the X11 and
# Wayland libraries it loads at run time, and the Wayland protocol compiler.
LINUX_RELEASE_PACKAGES=(cmake make gcc pkg-config dpkg-dev libsdl2-dev libx11-dev libxext-dev
  libxcursor-dev libxrandr-dev libxss-dev libwayland-dev libwayland-bin
  libegl-dev libxkbcommon-dev libdecor-0-dev libdbus-1-dev libibus-1.0-dev)
# The web page (tools/build-web.sh): Debian's Emscripten with the acorn it needs, the SDL2
# source package as for Windows, the host tools; headless Chromium for its tests.
WEB_PACKAGES=(cmake make g++ pkg-config libsdl2-dev dpkg-dev emscripten node-acorn)
# The release files (tools/release.sh): the three builds, strip, objdump and readelf, the archivers.
RELEASE_PACKAGES=("${WINDOWS_PACKAGES[@]}" "${LINUX_RELEASE_PACKAGES[@]}"
  "${WEB_PACKAGES[@]}" binutils tar gzip zip unzip)
# The fuzz build's runtime (clang_runtime_package) joins these once clang is there.
# xfonts-base: the fonts of the window system's message box, which the tests show on screen.
TEST_PACKAGES=("${RUN_PACKAGES[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev libpng-dev clang xvfb xfonts-base xdotool xauth x11-utils x11-xkb-utils libx11-dev
  strace ninja-build "${RELEASE_PACKAGES[@]}" wine64 chromium python3)

# The sanitizer and libFuzzer runtime that matches clang's major version: the installed
# clang's, or before it is there the one apt would install; nothing if neither tells.
clang_runtime_package() {
  local version=""
  if command -v clang >/dev/null; then
    version="$(clang -dumpversion)"
  else
    version="$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1 || true)"
  fi
  [ -n "$version" ] && echo "libclang-rt-${version%%.*}-dev"
  return 0
}

ensure_packages() {
  local missing=() pkg
  local -A seen=()
  for pkg in "$@"; do
    [ -n "$pkg" ] && [ -z "${seen[$pkg]:-}" ] || continue
    seen[$pkg]=1
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local install=(apt-get install -y -q --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && "${install[@]}"
  else
    # The same command root runs, in one line to paste into a root shell.
    echo "Missing packages. Install them with this line, as root:" >&2
    echo "  apt-get update -q && ${install[*]}" >&2
    exit 1
  fi
}
