#!/bin/sh
# Runs the sample BBS twice, as `cmake --build build --target sample` does, and checks
# that the first run collects parts and posts an error report and a job report, and
# that the second finds nothing new.
set -eu
tarvo=$1
source=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
first=$(sh "$source/examples/run-sample.sh" "$tarvo" "$source" "$dir/sample")
for expected in "M_000101.MES [7+ found]" "M_000107.MES [COR found]" \
                "Error report : PICTURE.ERR" "TARVO Job Report" "Number of deleted files    :  2"; do
  echo "$first" | grep -qF "$expected" || { echo "first run lacks: $expected"; echo "$first"; exit 1; }
done
second=$(sh "$source/examples/run-sample.sh" "$tarvo" "$source" "$dir/sample")
echo "$second" | grep -qF "nothing new to scan"
echo "$second" | grep -qF "Total messages scanned     :  0"
if echo "$second" | grep -qF "Error report"; then echo "second run posted an error report"; exit 1; fi
echo "the sample runs"
