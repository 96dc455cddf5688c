#!/bin/sh
# Removes what install-user.sh installed below PREFIX, as `make uninstall` does: every file that
# its list names, then the list. Your settings and the Deskbar's remembered items stay.
#
#   cmake/uninstall-user.sh PREFIX
set -eu

prefix=$1
manifest=$prefix/share/newsperch/install-manifest.txt
if [ ! -f "$manifest" ]; then
	echo "uninstall-user.sh: nothing of Newsperch is installed below $prefix (no $manifest)" >&2
	exit 1
fi
removed=0
while IFS= read -r file; do
	[ -n "$file" ] && [ "$file" != "$manifest" ] || continue
	if [ -f "$file" ] || [ -L "$file" ]; then
		rm -f -- "$file"
		removed=$((removed + 1))
	fi
done <"$manifest"
rm -f -- "$manifest"
rmdir -- "$prefix/share/newsperch" "$prefix/share/doc/newsperch" 2>/dev/null || true
echo "Removed $removed files installed below $prefix."
