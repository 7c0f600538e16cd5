#!/usr/bin/env bash
# The update merge against pandas, side by side in one run, at 10^5 and 10^6 records (three runs each).
#   bench/lineops/run.sh <build folder>
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
for n in 100000 1000000; do
  mkdir -p "$work/$n"
  "$build/bin/kv_bench_merge_update" generate "$work/$n" "$n"
  cat "$work/$n"/*.kvt > /dev/null
  for i in 1 2 3; do
    echo -n "n=$n ours: "
    "$build/bin/kv_bench_merge_update" run "$work/$n"
    /usr/bin/python3 "$here/pandas_peer.py" "$n"
  done
done
