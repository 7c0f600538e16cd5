#!/usr/bin/env bash
# Side by side in one run: the import and pandas on the same file, alternating, five times each (warm cache).
#   bench/exchange/run.sh <build folder> [megabytes, default 1000]
set -euo pipefail
build=${1:?build folder}
mb=${2:-1000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
src="$work/survey.xyz"
"$build/bin/kv_bench_ascii_import" generate "$src" "$mb"
cat "$src" > /dev/null
"$build/bin/kv_bench_ascii_import" parse "$src"
for i in 1 2 3 4 5; do
  "$build/bin/kv_bench_ascii_import" import "$src" "$work/out.kvt"
  rm -f "$work/out.kvt"
  /usr/bin/python3 "$here/pandas_peer.py" "$src"
done
