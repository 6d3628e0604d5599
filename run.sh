#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it in the current directory
# (that is where Save writes RULES.INI).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/tools/deps.sh"
ensure_packages "${RUN_PACKAGES[@]}"
(cd "$here" && cmake --preset release >/dev/null)
cmake --build "$here/build/release" --target program -j "$(nproc)"
exec "$here/build/release/varnok"
