#!/usr/bin/env bash
# The release files are the same byte for byte when made again in another folder: a copy
# of the checkout (its files as they stand, and the SDL2 libraries already built) in a
# temporary folder whose name has a space, as user folders often do, makes them anew, with the time of the same commit, and the two
# SHA256SUMS must agree. The directory is removed at the end whatever happens.
#   release_reproducible.sh <checkout> <dist dir made by tools/release.sh from it>
set -euo pipefail
checkout=$1
dist=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/varnok-release-XXXXXX")
trap 'rm -rf "$work"' EXIT

copy="$work/My Mods/checkout"
mkdir -p "$copy/build"
(cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 cp --parents -t "$copy" 2>/dev/null) || true
[ -f "$copy/tools/release.sh" ] || { echo "FAIL: the checkout could not be copied" >&2; exit 1; }
cp -a "$checkout/build/windows-deps" "$checkout/build/linux-deps" "$copy/build/"
# The browser SDL2 too, when there: its configure alone takes minutes.
[ -d "$checkout/build/web-deps" ] && cp -a "$checkout/build/web-deps" "$copy/build/"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$checkout" log -1 --format=%ct)}"
"$copy/tools/release.sh" "$work/dist" >"$work/release.log" 2>&1 ||
  { cat "$work/release.log" >&2; echo "FAIL: the release script failed in the copy" >&2; exit 1; }
if ! cmp -s "$dist/SHA256SUMS" "$work/dist/SHA256SUMS"; then
  echo "FAIL: the release files differ when made in another folder:" >&2
  diff "$dist/SHA256SUMS" "$work/dist/SHA256SUMS" >&2 || true
  exit 1
fi
echo "ok: the same release files from $checkout and from $copy"
