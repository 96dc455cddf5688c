#!/bin/sh
# Runs every fuzzer listed in BUILD/fuzzers.txt for SECONDS seconds, each on a corpus of its own
# that starts from its seed folder. Any crash, leak or sanitizer report fails the run.
set -eu
build=$1
seconds=$2
list="$build/fuzzers.txt"
[ -f "$list" ] || { echo "no fuzzer list in $build" >&2; exit 1; }
ran=0
while read -r binary seeds; do
	[ -n "$binary" ] || continue
	name=$(basename "$binary")
	corpus="$build/corpus/$name"
	mkdir -p "$corpus"
	echo "fuzzing $name for ${seconds}s"
	if [ -n "${seeds:-}" ]; then
		"$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "$seeds"
	else
		"$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
	fi
	ran=$((ran + 1))
done < "$list"
echo "fuzzed $ran targets"
