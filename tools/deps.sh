# Sourced by run.sh and test.sh: makes sure the Debian packages they need are there.
# As root it installs what is missing; as another user it prints the one line to run.

RUN_PACKAGES=(cmake make g++ pkg-config libsdl2-dev)
# The Windows build (tools/build-windows.sh): MinGW-w64 compilers, dpkg-dev for the SDL2
# source package, and GoogleTest's sources for the cross-built tests.
WINDOWS_PACKAGES=(cmake make g++ pkg-config libsdl2-dev g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev googletest)
# The release files (tools/release.sh): the Windows build, strip and objdump, the archivers.
RELEASE_PACKAGES=("${WINDOWS_PACKAGES[@]}" binutils tar gzip zip unzip)
# The web page (tools/build-web.sh): Debian's Emscripten with the acorn it needs, the SDL2
# source package as for Windows, the host tools; headless Chromium for its tests.
WEB_PACKAGES=(cmake make g++ pkg-config libsdl2-dev dpkg-dev emscripten node-acorn)
# The fuzz build's runtime (clang_runtime_package) joins these once clang is there.
# xfonts-base: the fonts of the window system's message box, which the tests show on screen.
TEST_PACKAGES=("${RUN_PACKAGES[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev libpng-dev clang xvfb xfonts-base xdotool xauth x11-utils x11-xkb-utils libx11-dev
  strace ninja-build "${RELEASE_PACKAGES[@]}" wine64 "${WEB_PACKAGES[@]}" chromium python3)

# The sanitizer and libFuzzer runtime that matches the installed clang's major version.
clang_runtime_package() {
  local version
  version="$(clang -dumpversion)"
  echo "libclang-rt-${version%%.*}-dev"
}

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}
