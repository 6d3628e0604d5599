#!/usr/bin/env bash
# A rebuild keeps what a Save stored behind the title picture, and a build with nothing
# changed leaves the program file alone. Builds a private copy of the sources with the
# given generator in a temporary directory, removed at the end whatever happens.
#   rebuild_keeps_settings.sh <source dir> <generator> [C++ compiler] [C compiler]
set -euo pipefail
source_dir=$1
generator=$2
compilers=()
[ -n "${3:-}" ] && compilers+=("-DCMAKE_CXX_COMPILER=$3")
[ -n "${4:-}" ] && compilers+=("-DCMAKE_C_COMPILER=$4")

picture_size=27784
block_size=2932

work=$(mktemp -d "${TMPDIR:-/tmp}/varnok-rebuild-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($generator): $*" >&2
  exit 1
}

mkdir "$work/src" "$work/src/tests"
cp -R "$source_dir/CMakeLists.txt" "$source_dir/cmake" "$source_dir/src" "$source_dir/tools" "$work/src/"
# The screenshot tool, configured beside the picture tools, builds from test support code.
cp -R "$source_dir/tests/support" "$work/src/tests/"
build=$work/build
program=$build/varnok

build_program() {
  cmake --build "$build" --target program -j "${VARNOK_JOBS:-$(nproc)}" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "the build failed"; }
  if grep -q "Circular" "$work/build.log"; then
    cat "$work/build.log" >&2
    fail "the build reports a circular dependency"
  fi
}
# Inode, modification time (to the nanosecond) and size.
identity() { stat -c '%i %y %s' "$1"; }
# The program file must be the linked image, the picture, then the given tail.
expect_assembled() {
  local tail=$1 image_size
  image_size=$(stat -c %s "$build/varnok_image")
  cmp -s -n "$image_size" "$program" "$build/varnok_image" || fail "the program file does not start with the linked image"
  cmp -s -n "$picture_size" -i "$image_size:0" "$program" "$build/title.orb" ||
    fail "the title picture does not follow the image"
  tail -c +"$((image_size + picture_size + 1))" "$program" >"$work/tail"
  cmp -s "$work/tail" "$tail" || fail "the bytes behind the picture are not $(basename "$tail")"
}

cmake -S "$work/src" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Debug -DVARNOK_TESTS=OFF \
  -DVARNOK_SANITIZE=OFF "${compilers[@]}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the configure step failed"; }
build_program
: >"$work/empty"
expect_assembled "$work/empty"
cmp -s "$program" "$build/varnok_image" && fail "the picture was not appended"

# What a Save stores: the settings block, here with some bytes behind it.
{
  for _ in $(seq $((block_size / 4))); do printf 'SETB'; done
  printf 'and-bytes-behind-the-block'
} >"$work/saved"
[ "$(stat -c %s "$work/saved")" -eq $((block_size + 26)) ] || fail "the test block has the wrong size"
cat "$work/saved" >>"$program"

# Nothing changed since the Save: the program file is left as it is.
before=$(identity "$program")
cp "$program" "$work/program.before"
build_program
[ "$(identity "$program")" = "$before" ] || fail "a build with nothing changed touched the program file"
cmp -s "$program" "$work/program.before" || fail "a build with nothing changed altered the program file"

# A changed source: a new image, and the saved bytes carried over behind the new picture.
old_image=$work/image.before
cp "$build/varnok_image" "$old_image"
mark="rebuild-mark-$$-$RANDOM"
printf '\nextern const char RebuildMark[];\nconst char RebuildMark[] = "%s";\n' "$mark" \
  >>"$work/src/src/hosts/sdl/main.cpp"
build_program
grep -q "$mark" "$build/varnok_image" || fail "the image was not relinked"
[ "$(stat -c %i "$program")" != "$(echo "$before" | cut -d' ' -f1)" ] || fail "the program file was not re-made"
expect_assembled "$work/saved"
grep -q "carried the $((block_size + 26)) bytes" "$work/build.log" || fail "no line says that the block was carried over"
[ "$(grep -c "carried the" "$work/build.log")" -eq 1 ] || fail "more than one line about the carried block"

# Again with nothing changed: untouched.
before=$(identity "$program")
cp "$program" "$work/program.before"
build_program
[ "$(identity "$program")" = "$before" ] || fail "the second build with nothing changed touched the program file"
cmp -s "$program" "$work/program.before" || fail "the second build with nothing changed altered the program file"
[ "$(stat -c %a "$program")" = "755" ] || fail "the program file lost its permissions"

# A program file that cannot be read as one is kept aside, never dropped.
printf 'not a program file at all' >"$program"
cp "$program" "$work/damaged"
touch "$work/src/src/hosts/sdl/main.cpp"
build_program
aside=("$build"/varnok.unreadable-*)
[ ${#aside[@]} -eq 1 ] && [ -f "${aside[0]}" ] || fail "the damaged program file was not kept aside"
cmp -s "${aside[0]}" "$work/damaged" || fail "the kept copy differs from the damaged file"
grep -q "kept it as ${aside[0]}" "$work/build.log" || fail "no line names the kept copy"
expect_assembled "$work/empty"
[ -z "$(find "$build" -maxdepth 1 -name 'varnok.part-*')" ] || fail "a temporary file was left beside the program file"
echo "ok ($generator)"
