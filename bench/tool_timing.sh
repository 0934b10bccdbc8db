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
