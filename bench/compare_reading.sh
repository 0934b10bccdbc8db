#!/usr/bin/env bash
# Page reads of whole books as a reader turns pages (reading_bench), each
# beside the tool that extracts the same book in the same run:
#   every page in order of the 200-page solid and non-solid .cb7 and .cbr
#     against `7z x` / `unrar x` of the whole book (ratio ours / tool);
#   every page again in a shuffled order once read (mean and worst ms);
#   random pages of a 10,000-page and a 200-page stored .cbz (mean µs);
#   opening a stored .cbz of four stored 50 MB volumes against an open that
#     copies each volume into memory, as opens did before (time and peak MiB);
#   peak memory reading a 1 GB solid .cb7 front to back, above the idle process.
# Usage: bench/compare_reading.sh [build dir, default build/default]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"
build=${1:-$root/build/default}
sevenzip=$(command -v 7zz || command -v 7z)

cmake --build "$build" --target reading_bench bench_books reading_bench_books >/dev/null
books=$build/bench/books
reading=$build/bench/reading_books
bench=$build/bench/reading_bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

field() { sed -n "s/^\(.* \)\{0,1\}$1=\([^ ]*\).*/\2/p" <<<"$2"; }

printf '%-34s %12s %12s %8s  %s\n' case ours tool ratio tool
for book in solid.cb7 plain.cb7 solid.cbr plain.cbr; do
  ours=$(field ms "$("$bench" forward "$books/$book")")
  rm -rf "$out/x"
  if [[ $book == *.cbr ]]; then
    tool=$(awk -v us="$(mean_us 1 unrar x -o+ -idq "$books/$book" "$out/x/")" 'BEGIN { print us / 1000 }')
    name="unrar x"
  else
    tool=$(awk -v us="$(mean_us 1 "$sevenzip" x -y -bd -o"$out/x" "$books/$book")" 'BEGIN { print us / 1000 }')
    name="7z x"
  fi
  rm -rf "$out/x"
  awk -v n="every page in order, $book" -v a="$ours" -v b="$tool" -v t="$name" \
    'BEGIN { printf "%-34s %10.1fms %10.1fms %8.2f  %s\n", n, a, b, a / b, t }'
done
for book in solid.cb7 solid.cbr; do
  line=$("$bench" revisit "$books/$book")
  printf '%-34s %10sms %12s %8s  worst %s ms\n' "again, shuffled, $book" \
    "$(field mean_ms "$line")" - - "$(field worst_ms "$line")"
done
for book in pages200.cbz pages10000.cbz; do
  printf '%-34s %10sus\n' "random pages, $book" "$(field mean_us "$("$bench" zip-pages "$reading/$book")")"
done
before=$("$bench" open-copy "$reading/volumes.cbz")
now=$("$bench" open "$reading/volumes.cbz")
awk -v a="$(field ms "$now")" -v b="$(field ms "$before")" \
  'BEGIN { printf "%-34s %10.1fms %10.1fms %8.2f  copying open\n", "open, four stored volumes", a, b, a / b }'
awk -v a="$(field peak_mib "$now")" -v b="$(field peak_mib "$before")" \
  'BEGIN { printf "%-34s %9.1fMiB %9.1fMiB %8.2f  copying open\n", "open peak, four stored volumes", a, b, a / b }'
line=$("$bench" forward "$reading/solid1g.cb7")
printf '%-34s %9sMiB %12s %8s  (%s ms for %s pages)\n' "1 GB solid .cb7, above idle" \
  "$(field above_idle_mib "$line")" - - "$(field ms "$line")" "$(field pages "$line")"
