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
    # The media engine's protocol is generated from the pinned wheel, so configuring needs it.
    local ffi
    ffi="$(ensure_livekit_ffi)"
    cmake --preset "$1" -DTARNWICK_LIVEKIT_FFI_DIR="$ffi" >/dev/null
    local targets=()
    (($# > 1)) && targets=(--target "${@:2}")
    cmake --build --preset "$1" -j "$(nproc)" "${targets[@]}"
}

# Tools the scripts build or fetch live outside the source tree, one folder per exact version.
TARNWICK_TOOLS="${TARNWICK_TOOLS:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick-tools}"
export TARNWICK_TOOLS

LIVEKIT_SERVER_VERSION=v1.13.5
# The client's media engine: LiveKit's SDK core (liblivekit_ffi) and its protocol descriptors, as
# shipped in PyPI's livekit wheel. The hashes pin the exact files.
LIVEKIT_WHEEL_VERSION=1.2.1
LIVEKIT_WHEEL_SHA256_LINUX=c9a0269cc23a889e20f716405a59fbae375a0248ea3d2d043da103cfb0b71711
LIVEKIT_WHEEL_SHA256_WINDOWS=a7892d9b7bd2f683c8789026519e84d6931b67dd19507450343e147dff789c2f

# Builds the LiveKit media server from its Go module once; prints the binary's path.
ensure_livekit_server() {
    local dir="$TARNWICK_TOOLS/livekit-server-$LIVEKIT_SERVER_VERSION"
    if [[ ! -x "$dir/server" ]]; then
        echo "Building livekit-server $LIVEKIT_SERVER_VERSION (once)" >&2
        mkdir -p "$dir"
        GOBIN="$dir" GOFLAGS=-mod=mod go install -trimpath \
            "github.com/livekit/livekit-server/cmd/server@$LIVEKIT_SERVER_VERSION" >&2
    fi
    echo "$dir/server"
}

# Starts the LiveKit server on free loopback ports with a secret drawn for this run, its config and
# log in DIR. Sets LIVEKIT_PID and LIVEKIT_MEDIA_ARGS (devservice's --media-url/--media-key/
# --media-secret); fails, with the log's end, when it does not come up.
start_livekit_server() {
    local dir="$1" livekit media_port rtc_tcp_port rtc_udp_port secret
    livekit="$(ensure_livekit_server)" || return 1
    read -r media_port rtc_tcp_port rtc_udp_port < <(python3 - <<'PY'
import socket
held = [socket.socket(socket.AF_INET, kind) for kind in (socket.SOCK_STREAM, socket.SOCK_STREAM, socket.SOCK_DGRAM)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))
PY
)
    secret="$(python3 -c 'import secrets; print(secrets.token_hex(24))')"
    (umask 077 && cat >"$dir/livekit.yaml" <<YAML
port: $media_port
bind_addresses: ["127.0.0.1"]
keys:
  tarnwick-dev: $secret
rtc:
  tcp_port: $rtc_tcp_port
  udp_port: $rtc_udp_port
  use_external_ip: false
  node_ip: 127.0.0.1
  enable_loopback_candidate: true
  interfaces:
    includes: ["lo"]
logging:
  level: warn
  pion_level: error
YAML
    )
    # A LiveKit environment of the caller's would override the file.
    env $(compgen -e | grep -E '^(LIVEKIT_|NODE_IP$|UDP_PORT$|REDIS_)' | sed 's/^/-u /') \
        "$livekit" --config "$dir/livekit.yaml" >"$dir/livekit.log" 2>&1 &
    LIVEKIT_PID=$!
    if ! python3 - "$media_port" <<'PY'
import sys, time, urllib.request
for _ in range(100):
    try:
        if urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/", timeout=1).status == 200:
            sys.exit(0)
    except OSError:
        time.sleep(0.2)
sys.exit(1)
PY
    then
        echo "The LiveKit server did not start; its log:" >&2
        tail -n 20 "$dir/livekit.log" >&2 || true
        kill "$LIVEKIT_PID" 2>/dev/null || true
        return 1
    fi
    LIVEKIT_MEDIA_ARGS=(--media-url "ws://127.0.0.1:$media_port" --media-key tarnwick-dev --media-secret "$secret")
}

# Fetches the livekit wheel for a platform (linux or windows), checks its hash and unpacks the
# engine library and the protocol modules; prints the folder.
ensure_livekit_ffi() {
    local platform="${1:-linux}" tag sha
    case "$platform" in
        linux) tag=manylinux_2_28_x86_64 sha=$LIVEKIT_WHEEL_SHA256_LINUX ;;
        windows) tag=win_amd64 sha=$LIVEKIT_WHEEL_SHA256_WINDOWS ;;
        *) echo "ensure_livekit_ffi: unknown platform $platform" >&2; return 1 ;;
    esac
    local dir="$TARNWICK_TOOLS/livekit-ffi-$LIVEKIT_WHEEL_VERSION-$platform"
    if [[ ! -f "$dir/ok" ]]; then
        echo "Fetching the livekit $LIVEKIT_WHEEL_VERSION wheel ($platform, once)" >&2
        local tmp
        tmp="$(mktemp -d)"
        python3 -m pip download --quiet --no-deps --only-binary=:all: --platform "$tag" \
            -d "$tmp" "livekit==$LIVEKIT_WHEEL_VERSION" >&2
        local wheel=("$tmp"/livekit-*.whl)
        echo "$sha  ${wheel[0]}" | sha256sum --check --quiet >&2 || {
            echo "The livekit wheel's hash does not match; refusing it" >&2
            rm -rf "$tmp"
            return 1
        }
        rm -rf "$dir"
        mkdir -p "$dir"
        python3 - "${wheel[0]}" "$dir" <<'PY'
import pathlib, sys, zipfile
wheel, out = sys.argv[1], pathlib.Path(sys.argv[2])
with zipfile.ZipFile(wheel) as z:
    for name in z.namelist():
        p = pathlib.PurePosixPath(name)
        if p.parent.name == "resources" and p.name.startswith(("liblivekit_ffi", "livekit_ffi")):
            (out / p.name).write_bytes(z.read(name))
        elif p.parent.name == "_proto" and p.name.endswith("_pb2.py"):
            (out / "proto").mkdir(exist_ok=True)
            (out / "proto" / p.name).write_bytes(z.read(name))
PY
        rm -rf "$tmp"
        touch "$dir/ok"
    fi
    echo "$dir"
}

# A Python environment with LiveKit's Python SDK for the demo speakers (scripts/demo-speakers.py),
# installed once from the hash-pinned requirements; prints its python.
ensure_demo_speakers_venv() {
    local requirements="$TARNWICK_ROOT/scripts/demo-speakers-requirements.txt"
    local sum
    sum="$(sha256sum "$requirements" | cut -c1-12)"
    local dir="$TARNWICK_TOOLS/demo-speakers-$LIVEKIT_WHEEL_VERSION-$sum"
    if [[ ! -f "$dir/ok" ]]; then
        echo "Installing the demo speakers' Python packages (once)" >&2
        rm -rf "$dir"
        python3 -m venv "$dir" >&2
        "$dir/bin/python" -m pip install --quiet --only-binary=:all: --require-hashes \
            -r "$requirements" >&2
        touch "$dir/ok"
    fi
    echo "$dir/bin/python"
}
