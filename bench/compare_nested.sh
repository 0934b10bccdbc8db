#!/usr/bin/env bash
# Solid archives stored inside a book, each row beside the same archive opened
# on its own, through the command host, as medians of RUNS runs (a new host
# each run, the nested book's and the archive's runs taking turns), on books
# of drawn comic pages (make_nested_books.py):
#   every page front to back of a solid .7z (120 pages) and .rar (60 pages);
#   a page gone back to once every page was read (median of every 7th page
#     from the end), in the same run;
#   the first read of the last page right after the open;
#   the thumbnail job over the whole book, until it reports every page done;
#   the host's resident memory 5 s after reading the whole book and opening a
#     small one, above the idle host (in the front-to-back run).
# Usage: bench/compare_nested.sh [build dir, default build/default]
# RUNS=n (default 3); CORES=list for taskset (default 0-3); HOST=program
# measures another build of the host. The books are made once in
# <build>/bench/nested_books; delete it to make them again.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-3}
cores=${CORES:-0-3}
sevenzip=$(command -v 7zz || command -v 7z)
books=$build/bench/nested_books

if [[ -z ${HOST:-} ]]; then cmake --build "$build" --target korvelanth-host >/dev/null; fi
host=${HOST:-$build/tools/host/korvelanth-host}
[[ -f $books/small.cbz ]] || python3 "$root/bench/make_nested_books.py" "$books" "$sevenzip" rar

# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"
reading=(python3 "$root/bench/host_reading.py")

row() {
  awk -v n="$1" -v a="$2" -v b="$3" -v g="$4" \
    'BEGIN { printf "%-40s %10.1f %10.1f %7.2f  %s\n", n, a, b, a / b, g }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cores $cores; medians of $runs"
printf '%-40s %10s %10s %7s  %s\n' case nested alone ratio goal
# Runs host_reading.py MODE on the nested book and on the archive alone in
# turn, $runs times each, so that both meet the same load; each run's
# figures are appended to $out/nested and $out/alone. `@` in the arguments
# stands for the book.
runs_of() {
  local mode=$1 i which book args arg
  shift
  : >"$out/nested"
  : >"$out/alone"
  for ((i = 0; i < runs; i++)); do
    for which in nested alone; do
      book=${!which}
      args=()
      for arg in "$@"; do args+=("${arg/#@/$book}"); done
      pinned "${reading[@]}" "$mode" "$host" "${args[@]}" >>"$out/$which"
    done
  done
}
median_of() { field "$1" "$(cat "$out/$2")" | median; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for kind in 7z rar; do
  nested=$books/in$kind.cbz
  alone=$books/solid.$kind
  runs_of whole @ "$books/small.cbz"
  row "solid .$kind, front to back (ms)" "$(median_of forward_ms nested)" \
    "$(median_of forward_ms alone)" "at most 1.3 x"
  row "solid .$kind, a page gone back to (ms)" "$(median_of back_ms nested)" \
    "$(median_of back_ms alone)" "at most 5 ms"
  row "solid .$kind, RSS above idle after (MiB)" "$(median_of above_idle_mib nested)" \
    "$(median_of above_idle_mib alone)" "within 60 MiB (read: $(median_of read_mib nested) MiB)"
  runs_of deep @
  row "solid .$kind, last page after the open (ms)" "$(median_of ms nested)" \
    "$(median_of ms alone)" "at most 1.3 x"
  runs_of sweep @ 900
  row "solid .$kind, thumbnail job (ms)" "$(median_of ms nested)" "$(median_of ms alone)" \
    "at most 1.5 x"
done
