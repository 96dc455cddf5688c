#!/bin/sh
# Starts the tray on a local demo feed: the demo feed server on 127.0.0.1, a private settings
# folder whose settings point the proxy at it, the Deskbar host (reading your commands, printing
# its events) and the program, which asks the host to add the replicant. Ctrl-C stops it all;
# nothing outside a temporary folder is touched.
#
#   demo/run.sh BUILD_FOLDER
#
# DEMO_PORT picks the feed's port (default: any free one); DEMO_EVERY the seconds between new
# items (5); DEMO_POLL the poll interval in seconds (5); DEMO_BROWSER=1 opens chosen items in
# your browser instead of printing a "launch" line. With a session bus or an X display that
# answers, the tray is also on the desktop (the host's --front-end=both); without, in a terminal,
# the tray is drawn in it (--front-end=terminal); elsewhere (pipes) only the lines.
set -eu

build=${1:-build}
. "$build/demo/programs.sh"
if [ -z "$program" ]; then
	echo "run.sh: the build has no newsperch program" >&2
	exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/newsperch-demo.XXXXXX")
feed_pid=
starter_pid=
cleanup() {
	trap - EXIT INT TERM HUP
	for pid in $starter_pid $feed_pid; do
		kill "$pid" 2>/dev/null || true
	done
	wait 2>/dev/null || true
	rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The log exists before the feed starts, so that reading it never races the feed's own opening.
: >"$work/feed.log"
"$feed" --port "${DEMO_PORT:-0}" --every "${DEMO_EVERY:-5}" --proxy-auth demo:demo >"$work/feed.log" 2>&1 &
feed_pid=$!
port=
tries=0
while [ -z "$port" ]; do
	port=$(sed -n 's/^listening 127\.0\.0\.1 \([0-9][0-9]*\)$/\1/p' "$work/feed.log")
	tries=$((tries + 1))
	if [ -z "$port" ] && { [ "$tries" -gt 100 ] || ! kill -0 "$feed_pid" 2>/dev/null; }; then
		echo "run.sh: the demo feed did not start:" >&2
		cat "$work/feed.log" >&2
		exit 1
	fi
	[ -n "$port" ] || sleep 0.05
done

mkdir -m 700 "$work/settings" "$work/runtime"
umask 077
cat >"$work/settings/Tarnwick" <<SETTINGS
[Newsperch]
PollInterval=${DEMO_POLL:-5}
ProxyPort=$port
ProxyServer=127.0.0.1
ProxyAuth=demo:demo
SETTINGS
export XDG_CONFIG_HOME="$work/settings"
export NEWSPERCH_RUNTIME_DIR="$work/runtime"

# The host's --front-end=both stops at its start when neither a display nor the bus answers, so a
# $DISPLAY left over from a session that has gone must not count. As for the host, a display of
# this machine counts while its socket is there, and one over the network counts untried.
display_answers() {
	case ${DISPLAY:-} in
	:* | unix:*)
		number=${DISPLAY#*:}
		[ -S "/tmp/.X11-unix/X${number%%.*}" ]
		;;
	?*:*) return 0 ;;
	*) return 1 ;;
	esac
}
# The session bus the host would use (the same two places) answers; dbus-send comes with the
# dbus package that the set-up installs.
bus_answers() {
	address=${DBUS_SESSION_BUS_ADDRESS:-}
	if [ -z "$address" ] && [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ]; then
		address=unix:path=$XDG_RUNTIME_DIR/bus
	fi
	[ -n "$address" ] && command -v dbus-send >/dev/null 2>&1 &&
		DBUS_SESSION_BUS_ADDRESS=$address dbus-send --session --reply-timeout=2000 --print-reply \
			--dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetId >/dev/null 2>&1
}
front_end=text
if display_answers || bus_answers; then
	front_end=both
elif [ -t 0 ] && [ -t 1 ]; then
	# Nothing but this terminal: the tray is drawn in it, and nothing else may write there.
	front_end=terminal
fi

if [ "$front_end" = terminal ]; then
	starter_log=$work/starter.log
	cat >&2 <<BANNER
Demo feed on 127.0.0.1:$port, settings in $XDG_CONFIG_HOME/Tarnwick.
The tray is drawn here: ? shows the keys, q or Ctrl-C stops it all.
BANNER
else
	starter_log=
	cat >&2 <<BANNER
Demo feed on 127.0.0.1:$port (its log: $work/feed.log), settings in $XDG_CONFIG_HOME/Tarnwick.
Type commands, e.g.:  click 1 secondary   menu 2   click 1 2 Configure   help   (Ctrl-C stops)
BANNER
fi

# The program asks the host for its replicant once the host listens.
(
	[ -z "$starter_log" ] || exec 2>"$starter_log"
	tries=0
	while [ ! -S "$NEWSPERCH_RUNTIME_DIR/deskbar.socket" ] && [ "$tries" -lt 200 ]; do
		sleep 0.05
		tries=$((tries + 1))
	done
	"$program"
	echo "newsperch exited with $?" >&2
) &
starter_pid=$!

if [ "${DEMO_BROWSER:-0}" = 1 ]; then
	"$host" --front-end=$front_end
else
	"$host" --front-end=$front_end --record-launches
fi
