#!/bin/sh
# Runs every benchmark listed in BUILD/benchmarks.txt pinned to core CPU, REPETITIONS times each,
# reporting the median, mean and spread of the repetitions.
set -eu
build=$1
cpu=$2
repetitions=$3
list="$build/benchmarks.txt"
[ -f "$list" ] || { echo "no benchmark list in $build" >&2; exit 1; }
while read -r binary; do
	[ -n "$binary" ] || continue
	echo "== $(basename "$binary") on core $cpu"
	taskset -c "$cpu" "$binary" --benchmark_repetitions="$repetitions" \
		--benchmark_report_aggregates_only=true
done <"$list"
