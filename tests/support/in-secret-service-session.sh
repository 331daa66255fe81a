#!/bin/sh
# Runs the cases of a test program that need the Secret Service (in-secret-service-session.sh
# PROGRAM GTEST-FILTER) inside a private session bus with gnome-keyring's Secret Service, in
# private HOME and XDG folders (the keyring never touches the user's own). Skips (exit 77)
# where the bus or the keyring cannot start.
tests="$1"
filter="$2"
# In a sanitizer build: the leak libsecret itself keeps is known (see the file).
# (Full unwinding, so that the stacks reach through GLib, which has no frame pointers.)
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan_libsecret.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
command -v secret-tool >/dev/null || exit 77
command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null || exit 77
root=$(mktemp -d) || exit 77
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/data" "$root/config" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" \
dbus-run-session -- sh -c '
  printf "keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 77
  # The daemon forks before it owns its name on the bus: the tests start once it does.
  tries=0
  until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; do
    tries=$((tries + 1)); [ "$tries" -le 300 ] || exit 77
    sleep 0.1
  done
  # A case that skipped itself (no answer from the Secret Service) makes the run a skip: ctest
  # lists it as skipped, never as passed.
  out=$("$0" --gtest_filter="$1" 2>&1); rc=$?
  printf "%s\n" "$out"
  [ "$rc" -eq 0 ] && printf "%s\n" "$out" | grep -q "^\[  SKIPPED \]" && exit 77
  exit "$rc"
' "$tests" "$filter"
