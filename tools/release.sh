#!/usr/bin/env bash
# Makes the release files in dist/ (or the directory given):
#   varnok-<version>-windows-x64.zip     varnok.exe, README.txt, LICENSE.txt, SDL2-LICENSE.txt
#   varnok-<version>-linux-x86_64.tar.gz varnok, README.md, LICENSE, SDL2-LICENSE.txt
#   varnok-<version>-web.zip             the web page (tools/build-web.sh), README.md, licences
#   SHA256SUMS
# Both programs are stripped before the title picture is appended (a strip afterwards
# would drop the picture), and each packed program is checked at the end: the editor's
# own code finds its picture and starts it with the default tables.
# The files are the same byte for byte from the same commit in any folder: times come
# from the commit (SOURCE_DATE_EPOCH), entries are sorted with fixed owners and modes,
# the PE header carries no time and the built files no folder names.
#   tools/release.sh [DIST_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/deps.sh"
ensure_packages "${RELEASE_PACKAGES[@]}"
dist="$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)"
jobs="${VARNOK_JOBS:-$(nproc)}"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)" ||
    { echo "release: not a git checkout; set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022

build="$root/build/release-files"
stage="$build/stage"
rm -rf "$stage"
mkdir -p "$stage"
# The presets give the build type and the toolchain; a release adds only what is its own.
reproducible=(-DVARNOK_REPRODUCIBLE=ON)

# The Linux program, linked against the release's own static SDL2, and the host tools the
# Windows build runs.
ensure_packages "${LINUX_RELEASE_PACKAGES[@]}"
"$root/tools/linux/build-deps.sh"
linux_sdl="$root/build/linux-deps/prefix"
(cd "$root" && cmake --preset release -B "$build/linux" "${reproducible[@]}" -DVARNOK_LINUX_SDL_PREFIX="$linux_sdl" >/dev/null)
# The project's one version number, as CMake has it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/linux/CMakeCache.txt")"
[ -n "$version" ] || { echo "release: the build has no project version" >&2; exit 1; }
cmake --build "$build/linux" -j "$jobs" --target program title_art picture_encode append_picture \
  icon_encode program_check
tools="$build/linux/tools"
picture="$build/linux/title.orb"

# The Windows program, cross-built against the cached Windows SDL2.
ensure_packages "${WINDOWS_PACKAGES[@]}"
"$root/tools/windows/build-deps.sh"
prefix="$root/build/windows-deps/prefix"
(cd "$root" && cmake --preset windows -B "$build/windows" "${reproducible[@]}" -DVARNOK_HOST_TOOLS="$tools" >/dev/null)
cmake --build "$build/windows" -j "$jobs" --target varnok_image

# Stripped images with the picture behind them. Strip would stamp the PE header with the
# time: SOURCE_DATE_EPOCH=0 keeps it empty, as the linker left it.
linux_dir="$stage/linux/varnok-$version"
windows_dir="$stage/windows/varnok-$version"
mkdir -p "$linux_dir" "$windows_dir"
strip --strip-all -o "$stage/varnok.image" "$build/linux/varnok_image"
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip --strip-all -o "$stage/varnok.exe.image" \
  "$build/windows/varnok_image.exe"
"$tools/append_picture" "$stage/varnok.image" "$picture" "$linux_dir/varnok"
"$tools/append_picture" "$stage/varnok.exe.image" "$picture" "$windows_dir/varnok.exe"

# The oldest glibc the Linux program runs on: the newest glibc symbol version it asks for.
glibc="$(objdump -T "$linux_dir/varnok" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)"
[ -n "$glibc" ] || { echo "release: no glibc symbol versions in the Linux program" >&2; exit 1; }
fill() { sed -e "s/@VERSION@/$version/g" -e "s/@GLIBC@/$glibc/g" "$1"; }
# The program carries SDL2: no SDL library may be among those it asks for.
if readelf -d "$linux_dir/varnok" | grep NEEDED | grep -qi sdl; then
  echo "release: the Linux program asks for a shared SDL library" >&2; exit 1
fi
fill "$root/tools/release/README-linux.md" >"$linux_dir/README.md"
cp "$root/LICENSE" "$linux_dir/LICENSE"
cp "$linux_sdl/share/licenses/SDL2/LICENSE.txt" "$linux_dir/SDL2-LICENSE.txt"
# The Windows texts with CR LF line ends, for Notepad of every Windows version.
crlf() { sed 's/\r*$/\r/'; }
fill "$root/tools/release/README-windows.txt" | crlf >"$windows_dir/README.txt"
crlf <"$root/LICENSE" >"$windows_dir/LICENSE.txt"
crlf <"$prefix/share/licenses/SDL2/LICENSE.txt" >"$windows_dir/SDL2-LICENSE.txt"

# Fixed modes and times on everything packed.
find "$stage/linux" "$stage/windows" -type d -exec chmod 0755 {} +
find "$stage/linux" "$stage/windows" -type f -exec chmod 0644 {} +
chmod 0755 "$linux_dir/varnok" "$windows_dir/varnok.exe"
find "$stage/linux" "$stage/windows" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

zip_name="varnok-$version-windows-x64.zip"
tar_name="varnok-$version-linux-x86_64.tar.gz"
rm -f "$dist/$zip_name" "$dist/$tar_name" "$dist/SHA256SUMS"
# -X: no owner ids or extra time fields; -D: no directory entries; names in sorted order.
(cd "$stage/windows" && find "varnok-$version" -type f | sort | zip -q -X -D -9 "$dist/$zip_name" -@)
(cd "$stage/linux" && tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "varnok-$version" | gzip -9 -n >"$dist/$tar_name")
# The web page as it is served: its files in one folder, with fixed modes and times.
web_name="varnok-$version-web.zip"
pack_web() {
  VARNOK_JOBS="$jobs" "$root/tools/build-web.sh" >"$build/web.log" 2>&1 || { cat "$build/web.log" >&2; exit 1; }
  local web_dir="$stage/web/varnok-$version"
  mkdir -p "$web_dir"
  cp "$root/build/web/site/"* "$web_dir/"
  fill "$root/tools/release/README-web.md" >"$web_dir/README.md"
  cp "$root/LICENSE" "$web_dir/LICENSE"
  cp "$root/build/web-deps/prefix/share/licenses/SDL2/LICENSE.txt" "$web_dir/SDL2-LICENSE.txt"
  find "$stage/web" -type d -exec chmod 0755 {} +
  find "$stage/web" -type f -exec chmod 0644 {} +
  find "$stage/web" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$dist/$web_name"
  (cd "$stage/web" && find "varnok-$version" -type f | sort | zip -q -X -D -9 "$dist/$web_name" -@)
}
pack_web
(cd "$dist" && sha256sum "$tar_name" "$zip_name" "$web_name" >SHA256SUMS)

# What a user unpacks: each program finds its picture and has no settings block.
check="$build/check"
rm -rf "$check"
mkdir -p "$check/linux" "$check/windows"
tar -xzf "$dist/$tar_name" -C "$check/linux"
unzip -q "$dist/$zip_name" -d "$check/windows"
"$tools/program_check" "$check/linux/varnok-$version/varnok" "$build/linux/title.idx"
"$tools/program_check" "$check/windows/varnok-$version/varnok.exe" "$build/linux/title.idx"
rm -rf "$check" "$stage"
(cd "$dist" && sha256sum -c --quiet SHA256SUMS)
echo "Release files in $dist:"
(cd "$dist" && ls -l "$zip_name" "$tar_name" "$web_name" SHA256SUMS)
