#!/bin/sh
# Runs the Secret Service case of the per-user key inside a private session bus with
# gnome-keyring's Secret Service, in private HOME and XDG folders (the keyring never touches
# the user's own). Skips (exit 77) where the bus or the keyring cannot start.
tests="$1"
command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null || exit 77
command -v secret-tool >/dev/null || exit 77
root=$(mktemp -d) || exit 77
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/data" "$root/config" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" \
dbus-run-session -- sh -c '
  printf "keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 77
  exec "$0" --gtest_filter="UserSecretKeyService.*"
' "$tests"
