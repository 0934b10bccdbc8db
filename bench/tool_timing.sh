# Sourced by the comparison scripts.
# mean_us RUNS COMMAND...: the mean wall time of one run of COMMAND in
# microseconds, output discarded, after one warm-up run.
mean_us() {
  local runs=$1 start end i
  shift
  "$@" >/dev/null 2>&1 || true
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000))
}

# run_benchmark PROGRAM_NAME [PATH]: runs build/default/bench/PROGRAM_NAME (or
# PATH) on generated data in a temporary folder removed at exit; sets `work`
# (the folder), `data` (the program's data) and leaves its results in
# $work/ours.json.
run_benchmark() {
  local bench=${2:-$root/build/default/bench/$1}
  [ -x "$bench" ] || { echo "no benchmark program at $bench (cmake --preset default && cmake --build --preset default)" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  data=$work/data
  mkdir -p "$data"
  KV_BENCH_DATA=$data "$bench" --benchmark_format=json --benchmark_out="$work/ours.json" \
    --benchmark_out_format=json >/dev/null
}

# pinned COMMAND...: COMMAND on the cores in $cores.
pinned() { taskset -c "$cores" "$@"; }
# field KEY LINE: the value of KEY=value in a line of figures.
field() { sed -n "s/^\(.* \)\{0,1\}$1=\([^ ]*\).*/\2/p" <<<"$2"; }
# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# figure_of KEY COMMAND...: the median of one key=value figure of COMMAND's
# output (pinned) over $runs runs.
figure_of() {
  local key=$1 i
  shift
  for ((i = 0; i < runs; i++)); do field "$key" "$(pinned "$@")"; done | median
}
