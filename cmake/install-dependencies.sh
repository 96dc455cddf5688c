#!/usr/bin/env bash
# Installs the Debian packages that building and testing need and that this machine lacks:
# nothing at all when every one is there. Run by the Makefile before it first configures a
# build folder, and by CI. With the argument "bench" it also installs the libraries that the
# comparison benchmarks measure us against (`make bench`); with "acceptance" the whole desktop
# sessions that `make acceptance` runs the tray in; nothing else needs them.
set -euo pipefail

packages=(make cmake ninja-build g++ libtsan2 clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev)
# Installing and packaging: entries checked, the package's dependencies found (dpkg-shlibdeps,
# and file, with which CPack picks the programs out), the package checked.
packages+=(desktop-file-utils dpkg-dev file lintian)
# The desktop tray: sd-bus, libcanberra and alsa-lib, and for its tests a session bus and the sound
# theme.
packages+=(pkg-config libsystemd-dev libcanberra-dev libasound2-dev dbus sound-theme-freedesktop)
# The X display front end and its tests: Xlib with XShm, XTest, FreeType with the faces found
# through fontconfig, the DejaVu faces, and Xvfb servers of the tests' own.
packages+=(libx11-dev libxext-dev libxtst-dev libfreetype-dev libfontconfig-dev xvfb fonts-dejavu-core
	fonts-dejavu-extra)
# The terminal front end: ncurses' wide-character build, the direct-colour terminal descriptions
# (24-bit colour), and tmux, in which its tests drive the host.
packages+=(libncurses-dev ncurses-term tmux)
# The tests against real desktops: the window managers, panels, trays and notification servers
# they run the host against, a headless Wayland desktop with its bar, screenshots and VNC input,
# the reference dbusmenu client, and ImageMagick to read a panel's pixels.
packages+=(openbox fluxbox xfwm4 xfce4-panel xfconf lxqt-panel tint2 trayer dunst libdbusmenu-tools
	sway waybar mako-notifier wayvnc grim util-linux imagemagick)
# The text fields' tests on a real desktop: a person's keys and clicks, and another program on the
# other side of the X selections.
packages+=(xdotool xsel)
if [[ "${1:-}" == bench ]]; then
	packages+=(libinih-dev libglib2.0-dev libssl-dev util-linux curl)
fi
# KDE Plasma: KWin, kded5 (the StatusNotifierWatcher), plasmashell with the desktop's shell
# package, and plasma-pa, without whose volume module the notifications applet shows no popups.
# GNOME Shell with the AppIndicator extension, gjs, which runs the shell's notification service,
# and dconf with gsettings, through which the extension is turned on.
if [[ "${1:-}" == acceptance ]]; then
	packages+=(kwin-x11 kded5 plasma-workspace plasma-desktop-data plasma-pa gnome-shell
		gnome-shell-extension-appindicator gjs dconf-service libglib2.0-bin)
fi
missing=()
for p in "${packages[@]}"; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

if ! command -v apt-get >/dev/null; then
	echo "install-dependencies: please install ${missing[*]} (no apt-get here)" >&2
	exit 1
fi
echo "installing: ${missing[*]}"
as_root=()
if ((EUID != 0)); then
	if ! command -v sudo >/dev/null; then
		echo "install-dependencies: as root, run: apt-get install ${missing[*]}" >&2
		exit 1
	fi
	as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
