#!/usr/bin/env bash
# Runs the record benchmarks and sets the addition of a bookmark beside
# copying a file of the size of "bookmarks.json" with cp, and with dd made to
# flush it to disk as the record write does. A tool's time includes starting
# a process, so /bin/true's start-up is printed too.
# Usage: bench/compare_records.sh [path to records_bench]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"
run_benchmark records_bench "${1:-}"

file=$data/Korvelanth/bookmarks.json
start_up=$(mean_us 50 /bin/true)
cp_us=$(mean_us 50 cp "$file" "$work/copy.json")
dd_us=$(mean_us 50 dd if="$file" of="$work/copy.json" bs=1M conv=fsync status=none)

python3 - "$work/ours.json" "$start_up" "$cp_us" "$dd_us" "$(stat -c %s "$file")" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
start_up, cp_us, dd_us, size = (float(v) for v in sys.argv[2:6])
for name in ("BM_ListCommand/list_shelf_1000", "BM_ListCommand/list_bookmarks_1000"):
    b = runs[name]
    print(f"{name:40} {b['real_time'] * 1000:9.0f} us  reply {b['reply_bytes'] / 1e6:.1f} MB")
add = runs["BM_AddBookmark"]["real_time"] * 1000
print(f"{'BM_AddBookmark (1,000 existing)':40} {add:9.0f} us  file {size / 1e6:.1f} MB")
print(f"{'cp of that file':40} {cp_us:9.0f} us  ({cp_us - start_up:.0f} less start-up {start_up:.0f})")
print(f"{'dd conv=fsync of that file':40} {dd_us:9.0f} us  ({dd_us - start_up:.0f} less start-up)")
print(f"ratio add / cp {add / cp_us:.2f}, add / (dd fsync less start-up) {add / max(dd_us - start_up, 1):.2f}")
PY
