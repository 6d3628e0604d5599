#!/usr/bin/env bash
# Installs what is missing, builds the Windows program and runs its tests under Wine,
# makes the release files (twice, in two folders, to show that they come out the same),
# builds every test with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# through CTest, then the short fuzz run; then checks that the tests left nothing behind.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/tools/deps.sh"
ensure_packages "${TEST_PACKAGES[@]}" "$(clang_runtime_package)"
# Where apt could not name clang's runtime before clang was there, it can now.
ensure_packages "$(clang_runtime_package)"
jobs="${VARNOK_JOBS:-$(nproc)}"  # VARNOK_JOBS: fewer where the machine is shared
# The same results whatever locale the caller has, or none.
export LC_ALL=C.UTF-8

# The Windows program, cross-built (SDL2 and GoogleTest are built once and kept under
# build/), and its core tests under Wine.
"$here/tools/build-windows.sh" --tests
(cd "$here" && ctest --preset windows -j "$jobs")

# The web page in build/web/site: the release packs it and the browser tests drive it.
"$here/tools/build-web.sh"

# The release files in dist/, and the same files once more from a copy of the checkout in
# another folder.
"$here/tools/release.sh"
"$here/tests/release_reproducible.sh" "$here" "$here/dist"

# The Linux tests; the Wine window tests among them drive the Windows program, and the
# release tests unpack and start what dist/ holds.
(cd "$here" && cmake --preset test >/dev/null)
cmake --build "$here/build/test" -j "$jobs"

# The tests run with a private TMPDIR: anything left in it, any process still running with
# it, and any lock file of an X server of theirs that is gone, is a fault of the suite.
suite_tmp="$here/build/test/tmp"
suite_start="$here/build/test/suite-start"
rm -rf "$suite_tmp"
mkdir -p "$suite_tmp"
touch "$suite_start"
(cd "$here" && TMPDIR="$suite_tmp" ctest --preset test -j "$jobs")

# libFuzzer needs clang: a separate build of the fuzz targets only.
(cd "$here" && cmake --preset fuzz >/dev/null)
cmake --build "$here/build/fuzz" -j "$jobs"
(cd "$here" && TMPDIR="$suite_tmp" ctest --preset fuzz)

still_running() { grep -lszxF "TMPDIR=$suite_tmp" /proc/[0-9]*/environ | cut -d/ -f3 || true; }
left=""
for _ in $(seq 50); do  # a child just signalled gets a moment to end
  left=$(still_running)
  [ -z "$left" ] && break
  sleep 0.1
done
files=$(find "$suite_tmp" -mindepth 1 -maxdepth 2)
locks=""
for lock in $(find /tmp -maxdepth 1 -name '.X*-lock' -newer "$suite_start" 2>/dev/null); do
  pid=$(tr -dc '0-9' <"$lock" 2>/dev/null || true)
  [ -n "$pid" ] && [ -d "/proc/$pid" ] || locks+="$lock"$'\n'
done
if [ -n "$left$files$locks" ]; then
  echo "The tests left things behind:" >&2
  for pid in $left; do echo "  process $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2; done
  [ -n "$files" ] && sed 's/^/  /' <<<"$files" >&2
  [ -n "$locks" ] && sed '/^$/d; s/^/  stale X server lock /' <<<"$locks" >&2
  exit 1
fi
rm -rf "$suite_tmp" "$suite_start"
echo "The tests left nothing behind."
