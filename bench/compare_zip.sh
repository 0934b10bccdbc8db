#!/usr/bin/env bash
# Times listing a generated 200-page book and reading its first and last page
# with our reader (zip_reader_bench) and with unzip, and prints the ratios.
# Usage: bench/compare_zip.sh [build folder, default build/default]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"
build=${1:-$root/build/default}
runs=${RUNS:-20}

cmake --build "$build" --target zip_reader_bench zip_bench_books >/dev/null
books=$build/bench/books

ours=$("$build/bench/zip_reader_bench" --benchmark_format=csv 2>/dev/null)

time_us() { mean_us "$runs" "$@"; }

# Our time for a benchmark name, in microseconds (the benchmarks report µs).
ours_us() {
  awk -F, -v name="\"$1\"" '$1 == name { printf "%d", $3 }' <<<"$ours"
}

printf '%-26s %12s %12s %8s\n' operation "ours (us)" "unzip (us)" "unzip/ours"
# unzip's times include starting a process; this is what that alone costs.
printf '%-26s %12s %12s\n' "process start (true)" - "$(time_us /bin/true)"
arg=0
for book in stored deflated; do
  file=$books/$book.cbz
  names=$(unzip -Z1 "$file")
  first=${names%%$'\n'*}
  last=${names##*$'\n'}
  for op in list first last; do
    case $op in
      list) name="BM_ListBook/$arg"; theirs=$(time_us unzip -Z1 "$file") ;;
      first) name="BM_ReadFirstPage/$arg"; theirs=$(time_us unzip -p "$file" "$first") ;;
      last) name="BM_ReadLastPage/$arg"; theirs=$(time_us unzip -p "$file" "$last") ;;
    esac
    mine=$(ours_us "$name")
    ratio=$(awk -v a="$theirs" -v b="$mine" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }')
    printf '%-26s %12s %12s %8s\n' "$book $op" "$mine" "$theirs" "$ratio"
  done
  arg=$((arg + 1))
done
