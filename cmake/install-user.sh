#!/bin/sh
# Installs a build for one user, as `make install` does: the programs, their man pages, the icons
# and the menu entry below PREFIX (default ~/.local), the autostart entry in the user's own
# autostart folder, and the list of every file written, kept below PREFIX for uninstall-user.sh.
#
#   cmake/install-user.sh BUILD_FOLDER PREFIX
set -eu

build=$1
prefix=$2
case $prefix in
/*) ;;
*) echo "install-user.sh: the prefix must be an absolute path: $prefix" >&2; exit 2 ;;
esac
config=${XDG_CONFIG_HOME:-}
case $config in
/*) ;;
*) config=$HOME/.config ;;
esac

NEWSPERCH_AUTOSTART_DIR=$config/autostart cmake --install "$build" --prefix "$prefix"
manifest=$prefix/share/newsperch/install-manifest.txt
mkdir -p "$prefix/share/newsperch"
{
	# CMake's list ends without a line end.
	cat "$build/install_manifest.txt"
	echo
	echo "$manifest"
} >"$manifest"
echo "Installed below $prefix; the Deskbar host starts with your next desktop session."
case ":$PATH:" in
*":$prefix/bin:"*) ;;
*) echo "($prefix/bin is not on your PATH.)" ;;
esac
