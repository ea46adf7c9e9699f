#!/bin/sh
# wine-run.sh LOADER PREFIX PROGRAM [ARGUMENT...]
#
# Runs a Windows program under Wine and exits with its exit code. The Wine
# prefix is the build's own; its first use creates it (once, even when several
# tests start together). Runs without a display and never offers to install
# Mono or Gecko.
set -eu
loader=$1
prefix=$2
shift 2

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -e "$prefix/.ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    flock "$prefix.lock" sh -c '
        [ -e "$1/.ready" ] && exit 0
        rm -rf "$1"
        "$2" wineboot -i >"$1.log" 2>&1 </dev/null && touch "$1/.ready"
    ' sh "$prefix" "$loader" || { cat "$prefix.log" >&2; exit 1; }
fi

# Wine's server and the helper processes a program may start outlive the
# program and would inherit its output, so the caller (ctest, ninja) would
# wait for them to quit. The server starts detached here (when none runs), and
# the program writes to files that are passed on once it has ended.
"$(dirname "$loader")/wineserver" -p5 </dev/null >/dev/null 2>&1 || true
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
"$loader" "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
