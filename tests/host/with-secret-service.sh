#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the given command inside a private D-Bus session with its own gnome-keyring, unlocked and
# empty, under a temporary HOME: tests reach a real Secret Service and never the user's keyring.
set -eu

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
for tool in dbus-run-session gnome-keyring-daemon gdbus; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "with-secret-service: $tool is missing (packages dbus, gnome-keyring, libglib2.0-bin)" >&2
        exit 1
    fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-secrets.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/home" "$work/data" "$work/config" "$work/cache" "$work/runtime"

export HOME="$work/home"
export XDG_DATA_HOME="$work/data"
export XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
export TARNWICK_TEST_SECRET_SERVICE=private
# No prompt window may appear on a developer's desktop; without a display a prompt just fails.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL

status=0
dbus-run-session -- sh -c '
    # gnome-keyring reads the login password from stdin: a blank line creates the login keyring
    # with an empty password and unlocks it.
    echo | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    if ! gdbus wait --session --timeout 20 org.freedesktop.secrets; then
        echo "with-secret-service: the Secret Service did not appear on the session bus" >&2
        exit 1
    fi
    "$@"
' with-secret-service "$@" || status=$?
exit "$status"
