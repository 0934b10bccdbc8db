#!/usr/bin/env bash
# Times the folder listings against ls and find on the same generated data and
# prints the ratios (ours / tool; below 1 means faster). A tool's time includes
# starting a process, so the ratio against the tool's time less the start-up of
# /bin/true is printed too.
# Usage: bench/compare_folders.sh [path to folders_bench]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"
run_benchmark folders_bench "${1:-}"

time_tool() { mean_us 50 "$@"; }

start_up=$(time_tool /bin/true)
ls_f=$(time_tool ls -f "$data/flat")
ls_l=$(time_tool ls -l "$data/flat")
find_r=$(time_tool find "$data/nested" -type f -name '*.png')

python3 - "$work/ours.json" "$ls_f" "$ls_l" "$find_r" "$start_up" <<'PY'
import json, sys
ours = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
start_up = float(sys.argv[5])
pairs = [
    ("BM_ListFolderImagesFlat", "ls -f flat", float(sys.argv[2])),
    ("BM_ListTreeDir", "ls -l flat", float(sys.argv[3])),
    ("BM_ListFolderImagesRecursive", "find nested -type f", float(sys.argv[4])),
]
print(f"process start-up (/bin/true): {start_up:.0f} us")
print(f"{'ours':30} {'us':>9}   {'tool':20} {'us':>9} {'less start-up':>14}   ratio  ratio less start-up")
for name, tool, tool_us in pairs:
    us = ours[name]
    net = max(tool_us - start_up, 1.0)
    print(f"{name:30} {us:9.1f}   {tool:20} {tool_us:9.1f} {net:14.1f}   {us / tool_us:5.2f}  {us / net:5.2f}")
print(f"{'BM_SortImagePathsNatural':30} {ours['BM_SortImagePathsNatural']:9.1f}   (no tool)")
PY
