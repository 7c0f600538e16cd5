#!/usr/bin/env bash
# Side by side in one run: the XYZ export, one write() of the same bytes and pandas' to_csv of the same table,
# alternating, five times each, with the load average beside every round.
#   bench/exchange/export_run.sh <build folder> [megabytes of survey, default 1000] [pandas megabytes, default same]
set -euo pipefail
build=${1:?build folder}
mb=${2:-1000}
pmb=${3:-$mb}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
bench="$build/bin/kv_bench_export"
echo "cores: $(nproc --all) (this run may use $(nproc))"
"$bench" survey "$work/survey.kvt" "$mb"
"$bench" xyz "$work/survey.kvt" "$work/out.xyz"
"$bench" check "$work/survey.kvt" "$work/out.xyz"
rm -f "$work/out.xyz"
if [ "$pmb" = "$mb" ]; then
  peer="$work/survey.kvt"
else
  peer="$work/peer.kvt"
  "$bench" survey "$peer" "$pmb"
fi
columns=$("$bench" table "$peer" "$work/table.f64")
for i in 1 2 3 4 5; do
  echo "round $i, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  rm -f "$work/out.xyz"
  "$bench" xyz "$work/survey.kvt" "$work/out.xyz"
  rm -f "$work/copy.xyz"
  "$bench" write "$work/out.xyz" "$work/copy.xyz"
  rm -f "$work/out.xyz" "$work/copy.xyz" "$work/pandas.txt"
  /usr/bin/python3 "$here/pandas_export_peer.py" "$work/table.f64" "$columns" "$work/pandas.txt"
  rm -f "$work/pandas.txt"
done
