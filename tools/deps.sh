# Sourced by run.sh and test.sh: makes sure the Debian packages they need are there.
# As root it installs what is missing; as another user it prints the one line to run.

RUN_PACKAGES=(cmake make g++ pkg-config libsdl2-dev)
TEST_PACKAGES=("${RUN_PACKAGES[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev libpng-dev clang libclang-rt-14-dev xvfb xdotool xauth x11-utils x11-xkb-utils libx11-dev
  strace ninja-build)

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
