#!/usr/bin/env bash
# scripts/setup's judgement of the node on PATH, with stand-in node programs
# that print a given version.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../../scripts/node_version.sh
source "$root/scripts/node_version.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# version printed by the stand-in (none: no node at all), then whether it will do
cases=(
  "v18.20.4 no" "v20.18.3 no" "v20.19.0 yes" "v20.20.2 yes" "v21.7.3 no"
  "v22.11.0 no" "v22.12.0 yes" "v22.24.0 yes" "v24.1.0 yes" "v100.0.0 yes"
  "v20.9.0 no" "v8.19.0 no" "garbage no" "none no"
)
for case in "${cases[@]}"; do
  read -r version expected <<<"$case"
  dir="$work/$version"
  mkdir -p "$dir"
  [ "$version" = none ] || printf '#!/bin/sh\necho %s\n' "$version" >"$dir/node"
  [ "$version" = none ] || chmod +x "$dir/node"
  if PATH="$dir" kv_node_is_recent; then got=yes; else got=no; fi
  if [ "$got" != "$expected" ]; then
    echo "node $version: judged $got, expected $expected"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "every node version judged as expected"
exit "$failed"
