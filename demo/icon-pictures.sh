#!/bin/sh
# Writes the README's pictures of the tray's icon, still and blinking, as a desktop panel reads
# them from the session bus: a private session bus, the demo (demo/run.sh) on it, and
# tray-icon-shot, which reads the icon back. Nothing outside a temporary folder is touched but
# the two files.
#
#   demo/icon-pictures.sh BUILD_FOLDER OUTPUT_FOLDER
set -eu

build=${1:-build}
out=${2:-docs}
here=$(dirname "$0")
shot="$build/demo/tray-icon-shot"
if [ ! -x "$shot" ]; then
	echo "icon-pictures.sh: the build has no desktop tray (no $shot)" >&2
	exit 1
fi
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/newsperch-pictures.XXXXXX")
bus_pid=
demo_pid=
cleanup() {
	# The demo runs in a process group of its own: all of it goes at once.
	[ -z "$demo_pid" ] || kill -TERM "-$demo_pid" 2>/dev/null || true
	[ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
	rm -rf "$work"
}
trap cleanup EXIT

dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 >"$work/bus"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
bus_pid=$(sed -n 2p "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
DISPLAY= DEMO_EVERY=3 DEMO_POLL=2 setsid sh "$here/run.sh" "$build" </dev/null >"$work/demo.log" 2>&1 &
demo_pid=$!
"$shot" "$out/tray-icon-still.png" "$out/tray-icon-blinking.png"
echo "wrote $out/tray-icon-still.png and $out/tray-icon-blinking.png"
