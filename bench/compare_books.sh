#!/usr/bin/env bash
# Times opening the generated books with our core (books_bench) beside the
# standard tools that list the same data: unzip -Z1, ls, find, 7z l.
# Usage: bench/compare_books.sh [build folder, default build/default]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"
build=${1:-$root/build/default}
runs=${RUNS:-20}

cmake --build "$build" --target books_bench book_bench_data >/dev/null
data=$build/bench/book_data
sevenzip=$(command -v 7zz || command -v 7z)

"$build/bench/books_bench" --benchmark_format=console

time_us() { mean_us "$runs" "$@"; }

printf '\n%-34s %12s\n' "standard tool" "time (us)"
printf '%-34s %12s\n' "process start (true)" "$(time_us /bin/true)"
printf '%-34s %12s\n' "unzip -Z1 pages1000.cbz" "$(time_us unzip -Z1 "$data/pages1000.cbz")"
printf '%-34s %12s\n' "ls folder2000" "$(time_us ls "$data/folder2000")"
printf '%-34s %12s\n' "find tree2000 -type f" "$(time_us find "$data/tree2000" -type f)"
printf '%-34s %12s\n' "7z l solid200.cb7" "$(time_us "$sevenzip" l "$data/solid200.cb7")"
