#!/usr/bin/env bash
# test.sh with nothing installed: as a normal user it prints one line that installs every
# package once, without recommends, clang's runtime included, no sudo, marked "as root";
# as root it installs exactly that set. Runs test.sh itself on stand-in commands (id,
# dpkg-query, apt-cache, apt-get) that stop it before anything is built.
#   install_line_test.sh <checkout>
set -euo pipefail
checkout=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/varnok-install-line-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bin="$work/bin"
mkdir -p "$bin"
for tool in bash sed grep head dirname cat tr sort uniq; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
stub() { printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$bin/$1" && chmod +x "$bin/$1"; }
stub dpkg-query 'exit 1'
stub apt-cache '[ "$*" = "depends clang" ] && printf "clang\n  Depends: clang-14\n  Breaks: <clang-3.2>\n"'
# Root's install is recorded and then fails, which ends test.sh there.
stub apt-get '[ "$1" = update ] && exit 0; echo "$*" >"'"$work"'/installed"; exit 1'

# The names the command line installs, one a line, in its order.
names() { tr ' ' '\n' | sed -n '/^[a-z0-9][a-z0-9.+-]*$/p' | grep -vx -e apt-get -e install -e update; }

# As a normal user, before clang is there.
stub id 'echo 1000'
if PATH="$bin" bash "$checkout/test.sh" >"$work/out" 2>"$work/err"; then fail "test.sh went on with nothing installed"; fi
commands=$(grep -c 'apt-get' "$work/err" || true)
[ "$commands" -eq 1 ] || fail "expected one install line, got $commands:"$'\n'"$(cat "$work/err")"
line=$(grep 'apt-get' "$work/err")
grep -q 'as root' "$work/err" || fail "the message does not say to run it as root"
grep -q 'sudo' "$work/err" && fail "the line assumes sudo: $line"
grep -q -- '--no-install-recommends' <<<"$line" || fail "the line installs recommended packages: $line"
names <<<"$line" | grep -qx 'libclang-rt-14-dev' || fail "clang's runtime is not in the line: $line"
dupes=$(names <<<"$line" | sort | uniq -d)
[ -z "$dupes" ] || fail "packages named twice: $dupes"

# As root: the same packages.
stub id 'echo 0'
if PATH="$bin" bash "$checkout/test.sh" >"$work/out" 2>"$work/err"; then fail "test.sh went on as root"; fi
[ -f "$work/installed" ] || fail "root installed nothing: $(cat "$work/err")"
grep -q -- '--no-install-recommends' "$work/installed" || fail "root installs recommended packages"
[ "$(names <"$work/installed" | sort)" = "$(names <<<"$line" | sort)" ] ||
  fail "root installs another set:"$'\n'"root: $(cat "$work/installed")"$'\n'"line: $line"
echo "ok: one install line, the set root installs"
