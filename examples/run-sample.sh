#!/bin/sh
# Runs tarvo on the sample BBS in the build tree and shows what it did.
#   run-sample.sh <tarvo binary> <source dir> <sample dir in the build tree>
# The sample is copied from examples/ on the first run only, so a second run shows
# what a run with nothing new does; remove the sample dir to start over.
set -eu
tarvo=$1
source=$2
sample=$3

if [ ! -d "$sample" ]; then
  mkdir -p "$sample"
  cp -R "$source/examples/sample-bbs/." "$sample/"
  find "$sample" -name .keep -delete
  # The parts of a file that never came complete are a month old.
  touch -d "30 days ago" "$sample"/tarvo/parts/oldfile.p0*
  state="a fresh copy"
else
  state="a second or later run: nothing new to scan"
fi

# The real decoder and scanner when they are installed; else the stand-ins.
bin="$sample/bin"
rm -rf "$bin"
mkdir -p "$bin"
if command -v 7plus >/dev/null 2>&1; then
  decoder="the real 7plus"
else
  ln -s "$source/tests/tools/7plus" "$bin/7plus"
  decoder="the test suite's stand-in decoder"
  STANDIN_ERR_STEMS=picture
  STANDIN_ERR_FILE="$source/tests/data/7plus/damaged/run1_cwd/picture.err"
  export STANDIN_ERR_STEMS STANDIN_ERR_FILE
fi
if command -v SCAN >/dev/null 2>&1; then
  scanner="the real SCAN"
elif command -v clamscan >/dev/null 2>&1; then
  ln -s "$source/tools/SCAN" "$bin/SCAN"
  scanner="the SCAN adapter over clamscan"
  if [ -z "${TARVO_CLAMAV_DB:-}" ] && ! ls /var/lib/clamav/*.c[lv]d >/dev/null 2>&1; then
    scanner="$scanner (no virus database installed, so expect a virus warning)"
  fi
else
  ln -s "$source/tests/tools/SCAN" "$bin/SCAN"
  scanner="the test suite's stand-in scanner"
fi
echo "Sample BBS in $sample ($state); decoding with $decoder, scanning with $scanner."
echo

import="$sample/fbb/mail/mail.in"
before=0
[ -f "$import" ] && before=$(wc -c < "$import")
screen="$sample/screen.txt"
(cd "$sample/tarvo" && TARVO_DRIVE_C="$sample" PATH="$(cd "$bin" && pwd):$PATH" "$tarvo") | tee "$screen"

show_dir() {
  listing=$(ls -l "$1" | sed 1d | grep -v ' files.dat$' || true)
  if [ -n "$listing" ]; then echo "$listing" | sed 's/^/  /'; else echo "  (none)"; fi
}
echo
echo "== Messages this run took 7PLUS parts and correction files from"
found=$(grep -E '\[(7\+|COR) found\]' "$screen" || true)
if [ -n "$found" ]; then echo "$found" | sed 's/^/  /'; else echo "  (none)"; fi
echo
echo "== Left in C:\\TARVO\\PARTS (the decoder deletes the parts it used)"
show_dir "$sample/tarvo/parts"
echo
echo "== Decoded files in C:\\TARVO\\DECODED"
show_dir "$sample/tarvo/decoded"
echo
echo "== Messages posted to the BBS by this run (C:\\FBB\\MAIL\\MAIL.IN)"
if [ -f "$import" ] && [ "$(wc -c < "$import")" -gt "$before" ]; then
  tail -c +"$((before + 1))" "$import" | tr -d '\r' |
    awk 'expect_title { printf "  %-22s %s\n", address, $0; expect_title = 0; next }
         /^S[PBT] / && after_end { address = $0; expect_title = 1 }
         { after_end = ($0 == "/EX") }
         BEGIN { after_end = 1 }'
else
  echo "  (none)"
fi
echo
echo "== Job log (C:\\TARVO\\TARVO.LOG)"
tr -d '\r\007' < "$sample/tarvo/tarvo.log" | sed 's/^/  /'
