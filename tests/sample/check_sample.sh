#!/bin/sh
# Runs the sample BBS as `cmake --build build --target sample` and `--target sample-next`
# do, and checks the road of its damaged file: the first run decodes NOTES.TXT, keeps the
# damaged PICTURE.GIF's parts and asks its sender for a correction; the next run takes the
# sender's correction message and completes the file; a run after that finds nothing new.
set -eu
tarvo=$1
sevenplus=$2
source=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sample=$dir/sample
run() { sh "$source/examples/run-sample.sh" "$tarvo" "$sevenplus" "$source" "$sample" "$@"; }
expect() {
  for expected in "$@"; do
    echo "$out" | grep -qF -- "$expected" || { echo "$what lacks: $expected"; echo "$out"; exit 1; }
  done
}
refuse() {
  if echo "$out" | grep -qF -- "$1"; then echo "$what shows: $1"; echo "$out"; exit 1; fi
}

what="first run"
out=$(run)
expect "M_000101.MES [7+ found]" "M_000104.MES [7+ found]" "SP N2DEF < N0BBS       Error report : PICTURE.ERR" \
       "TARVO Job Report" "Number of deleted files    :  2" " NOTES.TXT" " picture.p03" \
       "Decoded complete           : NOTES.TXT, " "Still incomplete           : PICTURE.GIF lacks part " \
       "Correction asked           : PICTURE.ERR to N2DEF"
if command -v clamscan > /dev/null 2>&1; then
  expect "with the sample's test signature database" " No viruses found."
fi
[ ! -e "$sample/tarvo/decoded/PICTURE.GIF" ] || { echo "the damaged PICTURE.GIF came out"; exit 1; }
cmp -s "$sample/tarvo/decoded/NOTES.TXT" "$source/tests/data/7plus/orig/NOTES.TXT" ||
  { echo "NOTES.TXT is not the file that was sent"; exit 1; }

what="next run"
out=$(run next)
expect "has arrived as message 107" "M_000107.MES [COR found]" "Number of COR files found  :  1" \
       "PICTURE.P01  [decoded]" "Decoded complete           : PICTURE.GIF, 20000 bytes"
refuse "Error report"
cmp -s "$sample/tarvo/decoded/PICTURE.GIF" "$source/tests/data/7plus/orig/PICTURE.GIF" ||
  { echo "PICTURE.GIF did not come out complete"; echo "$out"; exit 1; }
if [ -n "$(ls "$sample/tarvo/parts")" ]; then echo "parts left after the complete decode"; exit 1; fi

what="run after that"
out=$(run next)
expect "nothing new to scan" "Total messages scanned     :  0"
refuse "Error report"
echo "the sample tells the road of a damaged file to its completion"
