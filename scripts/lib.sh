#!/usr/bin/env bash
# Shared by the project's scripts: installs what is missing, then builds with a preset.
set -euo pipefail

TARNWICK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Let ccache reuse objects between clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="$TARNWICK_ROOT"
export CCACHE_NOHASHDIR=1

# Installs the Debian packages listed in the given files that are not installed yet.
ensure_packages() {
    local missing=()
    local pkg
    for list in "$@"; do
        while read -r pkg; do
            [[ -z "$pkg" || "$pkg" == \#* ]] && continue
            dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
        done <"$list"
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -eq 0 ]] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Configures and builds one preset, or only the named targets of it: build_preset NAME [TARGET...]
build_preset() {
    cd "$TARNWICK_ROOT"
    cmake --preset "$1" >/dev/null
    local targets=()
    (($# > 1)) && targets=(--target "${@:2}")
    cmake --build --preset "$1" -j "$(nproc)" "${targets[@]}"
}
