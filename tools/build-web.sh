#!/usr/bin/env bash
# Makes the web page build/web/site/: index.html, its script, the editor compiled to
# WebAssembly (varnok.js, varnok.wasm) and the program file `varnok` that the page keeps in
# the browser's storage: a DOS stub image with the title picture appended by the host tools.
#   tools/build-web.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/deps.sh"
ensure_packages "${WEB_PACKAGES[@]}"
jobs="${VARNOK_JOBS:-$(nproc)}"
# Debian's emscripten finds acorn only among Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

VARNOK_JOBS="$jobs" "$root/tools/web/build-deps.sh"

# The picture tools run here, so they come from a host build.
host="$root/build/host-tools"
(cd "$root" && cmake --preset host-tools >/dev/null)
cmake --build "$host" -j "$jobs" --target title_art picture_encode append_picture icon_encode

web="$root/build/web"
(cd "$root" && emcmake cmake --preset web >/dev/null)
cmake --build "$web" -j "$jobs"

site="$web/site"
rm -rf "$site"
mkdir -p "$site"
cp "$root"/src/hosts/web/page/{index.html,page.js,offline.js} "$web/varnok.js" "$web/varnok.wasm" "$site/"
# The program file: a 64-byte MZ header whose image is itself (one page of 64 bytes), then
# the title picture; a Save appends the tables behind it.
"$host/tools/title_art" "$web/title.idx"
"$host/tools/picture_encode" "$web/title.idx" "$web/title.orb"
{ printf 'MZ\x40\x00\x01\x00'; head -c 58 /dev/zero; } >"$web/stub.img"
"$host/tools/append_picture" "$web/stub.img" "$web/title.orb" "$site/varnok"
# The tab's icon is the program's own.
"$host/tools/icon_encode" "$site/favicon.ico"
chmod 644 "$site"/*
echo "Web page: $site"
