#!/usr/bin/env bash
# Times listing and reading the first and the last page of the benchmark books
# with our readers (archive_bench) and with `unrar` and `7z` on the same files,
# and prints the ratio ours / tool (below 1: we are faster).
# Usage: bench/compare_rar_7z.sh [build dir, default build/default] ; RUNS=n repeats each tool run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"
build=${1:-$root/build/default}
runs=${RUNS:-5}
sevenzip=$(command -v 7zz || command -v 7z)

cmake --build "$build" --target archive_bench bench_books >/dev/null
books=$build/bench/books
first=$(sed -n 1p "$books/pages.txt")
last=$(sed -n 2p "$books/pages.txt")

ours=$("$build/bench/archive_bench" --benchmark_format=csv 2>/dev/null)

# Our time in ms for one benchmark name.
our_ms() {
  awk -F, -v name="\"$1\"" '$1 == name { print $3 }' <<<"$ours"
}

# Mean wall time in ms of a command over $runs runs, output discarded.
tool_ms() {
  awk -v us="$(mean_us "$runs" "$@")" 'BEGIN { printf "%.3f", us / 1000 }'
}

printf '%-26s %10s %10s %8s  %s\n' benchmark "ours ms" "tool ms" ratio tool
row() {
  local name=$1 tool_name=$2
  shift 2
  local mine theirs
  mine=$(our_ms "$name")
  theirs=$(tool_ms "$@")
  awk -v n="$name" -v a="$mine" -v b="$theirs" -v t="$tool_name" \
    'BEGIN { printf "%-26s %10.3f %10.3f %8.2f  %s\n", n, a, b, a / b, t }'
}

# Benchmark labels are the book names with "_" for ".".
for book in solid.cbr plain.cbr; do
  label=${book/./_}
  row "list_book/$label" "unrar lb" unrar lb "$books/$book"
  row "read_page/${label}_first" "unrar p -inul" unrar p -inul "$books/$book" "$first"
  row "read_page/${label}_last" "unrar p -inul" unrar p -inul "$books/$book" "$last"
done
for book in solid.cb7 plain.cb7; do
  label=${book/./_}
  row "list_book/$label" "7z l" "$sevenzip" l "$books/$book"
  row "read_page/${label}_first" "7z e -so" "$sevenzip" e -so "$books/$book" "$first"
  row "read_page/${label}_last" "7z e -so" "$sevenzip" e -so "$books/$book" "$last"
done
