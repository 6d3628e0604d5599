#!/bin/sh
# Shows that two commits behave the same on one long scripted editing run: builds each in a
# worktree of its own under /tmp (a release build), runs tools/run_digest on its program
# file and compares the digests of every frame, RULES.INI and the stored tables.
# Usage: tools/same_run.sh BEFORE AFTER   (both commits must hold tools/run_digest.cpp)
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BEFORE AFTER" >&2; exit 2; }
repo=$(git rev-parse --show-toplevel)
work=$(mktemp -d "${TMPDIR:-/tmp}/same-run.XXXXXX")
jobs=${VARNOK_JOBS:-6}
cleanup() {
  for side in before after; do
    [ -d "$work/$side" ] && git -C "$repo" worktree remove --force "$work/$side" >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

digest() {  # side commit
  git -C "$repo" worktree add --detach "$work/$1" "$2" >/dev/null 2>&1
  [ -f "$work/$1/tools/run_digest.cpp" ] || { echo "$2 has no tools/run_digest.cpp" >&2; exit 2; }
  cmake -S "$work/$1" -B "$work/$1/build" -DCMAKE_BUILD_TYPE=Release >"$work/$1.log" 2>&1
  cmake --build "$work/$1/build" -j "$jobs" --target run_digest program >>"$work/$1.log" 2>&1 ||
    { tail -30 "$work/$1.log" >&2; exit 1; }
  "$work/$1/build/tools/run_digest" "$work/$1/build/varnok" >"$work/$1.digest"
}

digest before "$1"
digest after "$2"
lines=$(wc -l <"$work/before.digest")
if cmp -s "$work/before.digest" "$work/after.digest"; then
  echo "same: $lines lines of digests ($(grep -c ' frame ' "$work/before.digest") frames) from $1 and $2"
  tail -n 8 "$work/after.digest"
else
  echo "DIFFERENT: $1 and $2" >&2
  diff "$work/before.digest" "$work/after.digest" | head -40 >&2
  exit 1
fi
