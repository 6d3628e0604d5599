#!/usr/bin/env bash
# Makes the Windows program build/windows/varnok.exe: cross-built with MinGW-w64,
# statically linked (C and C++ runtime, SDL2), a window program without a console,
# with the title picture appended by the host-built tools as on Linux.
#   tools/build-windows.sh [--tests]    --tests also builds the Wine test programs
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/deps.sh"
ensure_packages "${WINDOWS_PACKAGES[@]}"
tests=OFF
deps_flags=()
if [ "${1:-}" = "--tests" ]; then
  tests=ON
  deps_flags=(--tests)
fi
jobs="${VARNOK_JOBS:-$(nproc)}"

"$root/tools/windows/build-deps.sh" "${deps_flags[@]}"

# The picture tools run here, so they come from a host build.
(cd "$root" && cmake --preset host-tools >/dev/null)
cmake --build "$root/build/host-tools" -j "$jobs" --target title_art picture_encode append_picture icon_encode

(cd "$root" && cmake --preset windows -DVARNOK_TESTS="$tests" >/dev/null)
cmake --build "$root/build/windows" -j "$jobs"
echo "Windows program: $root/build/windows/varnok.exe"
