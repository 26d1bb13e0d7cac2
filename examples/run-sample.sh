#!/bin/sh
# Runs tarvo on the sample BBS in the build tree and shows what it did.
#   run-sample.sh <tarvo binary> <7plus binary> <source dir> <sample dir> [next]
# The sample is copied from examples/sample-bbs on the first run only. With "next" the
# BBS first receives what examples/sample-next holds (the sender's answer to the error
# report, with the correction file), so the run completes the damaged file; without it a
# later run shows what a run with nothing new does. Remove the sample dir to start over.
set -eu
absolute() { (cd "$(dirname -- "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename -- "$1")"); }
tarvo=$(absolute "$1")
sevenplus=$(absolute "$2")
source=$(cd "$3" && pwd)
mkdir -p "$(dirname -- "$4")"
sample=$(absolute "$4")
step=${5:-}

if [ "$step" = next ] && [ ! -d "$sample" ]; then
  echo "The sample has not run yet: its first run comes first."
  echo
  sh "$0" "$tarvo" "$sevenplus" "$source" "$sample"
  echo
fi

if [ ! -d "$sample" ]; then
  mkdir -p "$sample"
  cp -R "$source/examples/sample-bbs/." "$sample/"
  find "$sample" -name .keep -delete
  # The parts of a file that never came complete are a month old.
  touch -d "30 days ago" "$sample"/tarvo/parts/oldfile.p0*
  state="a fresh copy"
elif [ "$step" = next ] && [ ! -e "$sample/fbb/mail/mail7/m_000107.mes" ]; then
  cp -R "$source/examples/sample-next/." "$sample/"
  state="N2DEF's answer to the error report has arrived as message 107"
elif [ "$step" = next ]; then
  state="message 107 arrived before: nothing new to scan"
else
  state="a second or later run: nothing new to scan"
fi

# How the job finds the decoder: the 7plus built with it, in the directory given to the job
# as its program directory and put first on PATH.
bin="$sample/bin"
rm -rf "$bin"
mkdir -p "$bin"
ln -s "$sevenplus" "$bin/7plus"
decoder="the project's 7plus"

# The scanner: the SCAN adapter the job installs, over clamscan, with the sample's
# one-signature database, so the scan is real on a machine without ClamAV's database;
# the test suite's stand-in where ClamAV is missing.
if command -v clamscan >/dev/null 2>&1; then
  ln -s "$source/tools/SCAN" "$bin/SCAN"
  TARVO_CLAMAV_DB="$source/examples/clamav"
  export TARVO_CLAMAV_DB
  scanner="the SCAN adapter over clamscan, with the sample's test signature database"
else
  ln -s "$source/tests/tools/SCAN" "$bin/SCAN"
  scanner="the test suite's stand-in scanner (ClamAV is not installed)"
fi
echo "Sample BBS in $sample ($state); decoding with $decoder, scanning with $scanner."
echo

import="$sample/fbb/mail/mail.in"
before=0
[ -f "$import" ] && before=$(wc -c < "$import")
screen="$sample/screen.txt"
(cd "$sample/tarvo" && TARVO_DRIVE_C="$sample" TARVO_PROGRAMS="$bin" PATH="$bin:$PATH" "$tarvo") | tee "$screen"

show_dir() {
  listing=$(ls -l "$1" | sed 1d || true)
  if [ -n "$listing" ]; then echo "$listing" | sed 's/^/  /'; else echo "  (none)"; fi
}
echo
echo "== Messages this run took 7PLUS parts and correction files from"
found=$(grep -E '\[(7\+|COR) found\]' "$screen" || true)
if [ -n "$found" ]; then echo "$found" | sed 's/^/  /'; else echo "  (none)"; fi
echo
echo "== Left in C:\\TARVO\\PARTS (the parts of a complete file are gone; an incomplete one keeps them)"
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
echo "== The virus scan's result (C:\\TARVO\\SCAN.LOG)"
if [ -f "$sample/tarvo/scan.log" ]; then tail -n 1 "$sample/tarvo/scan.log" | tr -d '\r' | sed 's/^/  /'; else echo "  (none)"; fi
echo
echo "== Job log (C:\\TARVO\\TARVO.LOG)"
tr -d '\r\007' < "$sample/tarvo/tarvo.log" | sed 's/^/  /'
