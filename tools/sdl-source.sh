#!/usr/bin/env bash
# Fetches Debian's SDL2 source package, of the version of the installed libsdl2-dev, and
# unpacks it once under build/sdl2-source/; prints the unpacked folder on standard output.
# Every static SDL2 of the project (Windows, Linux release, browser) is built from it.
# A finished unpack leaves a stamp with the version; later runs fetch nothing.
#   src="$(tools/sdl-source.sh)"
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="$root/build/sdl2-source"
source_dir="$cache/sdl2"
version="$(dpkg-query -W -f='${source:Version}' libsdl2-dev)"

# apt-get source with a private source list and private list and cache directories:
# the machine's own package lists stay as they are. The deb-src entries mirror the
# machine's own Debian (or Ubuntu) entries for its release.
fetch_source() {
  local package="$1" version="$2" into="$3" apt="$cache/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$into"
  # shellcheck disable=SC1091
  local codename
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  deb_src_entries "$codename" >"$apt/sources.list.d/source.list"
  if [ ! -s "$apt/sources.list.d/source.list" ]; then
    echo "sdl-source: no Debian package source for '$codename' found in /etc/apt" >&2
    exit 1
  fi
  local opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -q update >"$apt/update.log" 2>&1 ||
    { cat "$apt/update.log" >&2; exit 1; }
  (cd "$into" && apt-get "${opts[@]}" -q source --download-only "$package=$version") >&2
}

# One "deb-src" line per entry of the machine's sources (one-line or deb822 format) that
# names the release itself; third-party repositories are left out.
deb_src_entries() {
  local codename="$1" file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v rel="$codename" '$1 == "deb" {
        opts = ""; i = 2
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i " "; i++ }
        if ($(i + 1) == rel) { line = "deb-src " opts; for (j = i; j <= NF; j++) line = line $j " "; print line }
      }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v rel="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " rel " ")) {
          n = split(uris, u, " ")
          for (k = 1; k <= n; k++)
            print "deb-src " (keyring != "" ? "[signed-by=" keyring "] " : "") u[k] " " rel " " comps
        }
        types = uris = suites = comps = keyring = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ /, "")
        if (key == "Types") types = $0; else if (key == "URIs") uris = $0
        else if (key == "Suites") suites = $0; else if (key == "Components") comps = $0
        else if (key == "Signed-By") keyring = $0 }
      END { flush() }' "$file"
  done
}

if ! { [ -f "$cache/source.done" ] && [ "$(cat "$cache/source.done")" = "$version" ] &&
  [ -d "$source_dir" ]; }; then
  rm -rf "$cache/download" "$source_dir" "$cache/source.done"
  fetch_source libsdl2 "$version" "$cache/download"
  (cd "$cache/download" && dpkg-source --no-check -x ./*.dsc "$source_dir" >/dev/null)
  # dpkg-source leaves the upstream tarball beside the folder it made.
  rm -rf "$cache/download" "$cache"/*.orig.tar.*
  echo "$version" >"$cache/source.done"
fi
echo "$source_dir"
