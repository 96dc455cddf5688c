#!/usr/bin/env bash
# Installs the Debian packages that building and testing need and that this machine lacks:
# nothing at all when every one is there. Run by the Makefile before it first configures a
# build folder, and by CI. With the argument "bench" it also installs the libraries that the
# comparison benchmarks measure us against (`make bench`); nothing else needs them.
set -euo pipefail

packages=(make cmake ninja-build g++ libtsan2 clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev)
# Installing and packaging: entries checked, the package's dependencies found (dpkg-shlibdeps,
# and file, with which CPack picks the programs out), the package checked.
packages+=(desktop-file-utils dpkg-dev file lintian)
# The desktop tray: sd-bus, libcanberra and alsa-lib, and for its tests a session bus and the sound
# theme.
packages+=(pkg-config libsystemd-dev libcanberra-dev libasound2-dev dbus sound-theme-freedesktop)
# The X display front end and its tests: Xlib with XShm, XTest, FreeType and the DejaVu faces,
# and Xvfb servers of the tests' own.
packages+=(libx11-dev libxext-dev libxtst-dev libfreetype-dev xvfb fonts-dejavu-core fonts-dejavu-extra)
if [[ "${1:-}" == bench ]]; then
	packages+=(libinih-dev libglib2.0-dev libssl-dev util-linux)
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
