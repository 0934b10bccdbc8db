#!/usr/bin/env bash
# The core's costs that a reader feels, each beside its tool in the same run
# (ours and the tool pinned to the same cores), as medians of RUNS runs:
#   open a solid .cbr / .cb7 and read page 200 (a deep first read) against
#     `unrar p` / `7z e -so` of that page, and the Rar library's own cost of
#     it (rar_skip_floor: the entries before skipped, linked to nothing else);
#   every page of a solid .cbr / .cb7 in order against `unrar x` / `7z x`;
#   every page of a non-solid .cbr through the command host, one get_page
#     after another, against `unrar x`;
#   the host's resident memory 5 s after reading all of a non-solid .cb7 of
#     JPEG pages and opening a small book in its place, against the idle host;
#   opening a small book to its first page in place of a solid .cb7 read to
#     the end (its 180 MB of kept pages to free), against the same open in
#     place of a small book;
#   every page of a 20,000-page non-solid .cbr stored in shuffled order,
#     read in page order, against the same pages stored in page order (the
#     core of a thumbnail sweep; worst: the slowest single page), and the
#     thumbnails the host makes of each in 40 s.
# An in-process figure beside a row leaves out the program's start and the
# kernel's freeing of the kept pages at its exit, which a running program
# pays once at its start and when the book goes.
# Usage: bench/compare_core_speed.sh [build dir, default build/default]
# RUNS=n (default 5); CORES=list for taskset (default 0-3);
# READING_BENCH=program and HOST=program measure other builds of ours.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-5}
cores=${CORES:-0-3}
sevenzip=$(command -v 7zz || command -v 7z)
# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"

# The books are made once; delete their folders to make them again.
targets=(reading_bench rar_skip_floor korvelanth-host)
[[ -d $build/bench/books ]] || targets+=(bench_books)
[[ -d $build/bench/core_speed_books ]] || targets+=(core_speed_bench_books)
cmake --build "$build" --target "${targets[@]}" >/dev/null
bench=${READING_BENCH:-$build/bench/reading_bench}
host=${HOST:-$build/tools/host/korvelanth-host}
books=$build/bench/books
sweep=$build/bench/core_speed_books
last=$(sed -n 2p "$books/pages.txt")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT


# Median wall time in ms of a command over $runs runs, output discarded.
wall_ms() {
  local i start end
  for ((i = 0; i < runs; i++)); do
    rm -rf "$out/x"
    start=$(date +%s%N)
    pinned "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done | median | awk '{ printf "%.1f", $1 / 1000 }'
}

row() {
  awk -v n="$1" -v a="$2" -v b="$3" -v t="$4" \
    'BEGIN { printf "%-44s %10.1f %10.1f %7.2f  %s\n", n, a, b, a / b, t }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cores $cores; medians of $runs"
printf '%-44s %10s %10s %7s  %s\n' case ours tool ratio tool
unrar_p=$(wall_ms unrar p -inul "$books/solid.cbr" "$last")
row "solid .cbr, open and read page 200 (ms)" "$(wall_ms "$bench" page "$books/solid.cbr" 199)" \
  "$unrar_p" "unrar p (in-process: $(figure_of ms "$bench" page "$books/solid.cbr" 199) ms)"
row "  the Rar library alone, skipping (ms)" \
  "$(wall_ms "$build/bench/rar_skip_floor" "$books/solid.cbr" 199)" "$unrar_p" "unrar p"
row "solid .cb7, open and read page 200 (ms)" "$(wall_ms "$bench" page "$books/solid.cb7" 199)" \
  "$(wall_ms "$sevenzip" e -so "$books/solid.cb7" "$last")" "7z e -so"
row "solid .cbr, every page in order (ms)" "$(wall_ms "$bench" forward "$books/solid.cbr")" \
  "$(wall_ms unrar x -o+ -idq "$books/solid.cbr" "$out/x/")" "unrar x"
row "solid .cb7, every page in order (ms)" "$(wall_ms "$bench" forward "$books/solid.cb7")" \
  "$(wall_ms "$sevenzip" x -y -bd -o"$out/x" "$books/solid.cb7")" \
  "7z x (in-process: $(figure_of ms "$bench" forward "$books/solid.cb7") ms)"
row "plain .cbr through the host, get_page (ms)" \
  "$(figure_of ms python3 "$root/bench/host_reading.py" forward "$host" "$books/plain.cbr" 2>/dev/null)" \
  "$(wall_ms unrar x -o+ -idq "$books/plain.cbr" "$out/x/")" "unrar x"
memory=$(pinned python3 "$root/bench/host_reading.py" memory "$host" "$sweep/jpeg.cb7" \
  "$sweep/small.cbz" 2>/dev/null)
row "host RSS 5 s after JPEG .cb7 + small (MiB)" "$(field after_mib "$memory")" \
  "$(field idle_mib "$memory")" "idle host (read: $(field read_mib "$memory") MiB)"
replace=$(for ((i = 0; i < runs; i++)); do
  pinned python3 "$root/bench/host_reading.py" replace "$host" "$books/solid.cb7" \
    "$sweep/small.cbz" 2>/dev/null
done)
row "open after a whole solid .cb7 (ms)" "$(field open_ms "$replace" | median)" \
  "$(field small_ms "$replace" | median)" "the same open after a small book"
ordered=$(pinned "$bench" forward "$sweep/ordered.cbr")
shuffled=$(pinned "$bench" forward "$sweep/shuffled.cbr")
awk -v a="$(field ms "$shuffled")" -v b="$(field ms "$ordered")" -v w="$(field worst_ms "$shuffled")" \
  -v p="$(field pages "$shuffled")" \
  'BEGIN { printf "%-44s %10.1f %10.1f %7.2f  stored in page order (rate %.2f x; worst page %s ms)\n",
           "20,000 shuffled pages in page order (ms)", a, b, a / b, b / a, w }'
sweep_of() { pinned python3 "$root/bench/host_reading.py" sweep "$host" "$1" 40 2>/dev/null; }
shuffled=$(sweep_of "$sweep/shuffled.cbr")
ordered=$(sweep_of "$sweep/ordered.cbr")
awk -v a="$(field thumbnails "$shuffled")" -v b="$(field thumbnails "$ordered")" \
  -v s="$(field ms "$shuffled")" -v o="$(field ms "$ordered")" \
  'BEGIN { printf "%-44s %10d %10d %7.2f  stored in page order (%.1f s / %.1f s)\n",
           "host thumbnails within 40 s, shuffled .cbr", a, b, a / b, s / 1000, o / 1000 }'
