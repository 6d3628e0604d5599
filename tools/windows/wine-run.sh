#!/usr/bin/env bash
# Runs a cross-built Windows program under wine64 in the project's private Wine prefix
# (build/wine unless WINEPREFIX is set). No display is needed unless the program opens
# a window. The program's exit code is passed through.
#   wine-run.sh PROGRAM.exe [ARGS...]  |  wine-run.sh --stop
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine keeps its server's socket under TMPDIR: one place per prefix, so that every program
# of the prefix finds the same server whatever TMPDIR its caller has.
export TMPDIR="$WINEPREFIX/tmp"
mkdir -p "$TMPDIR"
# Wine turns file names into bytes through the locale's character set; without a UTF-8
# one (no LANG at all gives ASCII) a name outside ASCII cannot be made.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
# No Mono or Gecko installer prompts, no desktop integration.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}"
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader="$(command -v wine64 || command -v wine)"
# --stop ends every Wine process of the prefix (a window test's desktop belongs to its
# X server, which is gone after the test).
if [ "${1:-}" = "--stop" ]; then
  server=/usr/lib/wine/wineserver
  [ -x "$server" ] || server="$(command -v wineserver)"
  "$server" -k 2>/dev/null || true
  exec "$server" -w
fi
# The prefix is made once; programs started side by side wait for it.
if [ ! -f "$WINEPREFIX/.varnok-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.varnok-ready" ]; then
      "$loader" wineboot --init >/dev/null 2>&1
      touch "$WINEPREFIX/.varnok-ready"
    fi
  ) 9>"$WINEPREFIX/.lock"
fi
exec "$loader" "$@"
