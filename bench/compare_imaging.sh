#!/usr/bin/env bash
# Times thumbnails, a resized page and the thumbnail job with our core
# (imaging_bench) beside vipsthumbnail, vips resize and Pillow on the same
# generated pages, in one run.
# Usage: bench/compare_imaging.sh [build folder, default build/default]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=tool_timing.sh
source "$root/bench/tool_timing.sh"
build=${1:-$root/build/default}
runs=${RUNS:-10}

cmake --build "$build" --target imaging_bench imaging_bench_data >/dev/null
data=$build/bench/imaging_data
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$build/bench/imaging_bench" --benchmark_format=console

ms() { awk -v us="$(mean_us "$runs" "$@")" 'BEGIN { printf "%.1f", us / 1000 }'; }

printf '\n%-44s %10s\n' "standard tool (one process per run)" "time (ms)"
printf '%-44s %10s\n' "process start (vips --version)" "$(ms vips --version)"
for page in p1800.jpg p3000.jpg p1800.png; do
  printf '%-44s %10s\n' "vipsthumbnail -s 360 $page" \
    "$(ms vipsthumbnail "$data/$page" -s 360 -o "$out/t.jpg[Q=80]")"
done
printf '%-44s %10s\n' "vips resize p1800.jpg 2/3 lanczos3" \
  "$(ms vips resize "$data/p1800.jpg" "$out/r.jpg[Q=75]" 0.6666667 --kernel lanczos3)"

# Pillow is Debian's python3-pil, installed for the system interpreter.
if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  printf '\n%-44s %10s\n' "Pillow, in-process" "time (ms)"
  for page in p1800.png p1800.jpg; do
    /usr/bin/python3 - "$data/$page" "$runs" <<'PY'
import io, sys, time
from PIL import Image
path, runs = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
def thumbnail():
    image = Image.open(io.BytesIO(data))
    image.thumbnail((360, 360))
    image.convert("RGB").save(io.BytesIO(), "JPEG", quality=80)
thumbnail()
start = time.perf_counter()
for _ in range(runs):
    thumbnail()
print("%-44s %10.1f" % ("Image.thumbnail " + path.rsplit("/", 1)[1], (time.perf_counter() - start) / runs * 1000))
PY
  done
else
  echo "Pillow (python3-pil) is not installed: no Pillow figures"
fi
