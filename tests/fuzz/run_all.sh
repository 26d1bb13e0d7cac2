#!/bin/sh
# Runs every libFuzzer harness fuzz_<what> built in BUILD_DIR for RUNS executions, each
# from its seed corpus, and fails on the first crash, leak, timeout or broken check.
#
# usage: tests/fuzz/run_all.sh BUILD_DIR RUNS
#
# The seed corpus of fuzz_<what> is tests/fuzz/corpus/<what>/; a harness whose corpus is
# not there (one that a subsystem keeps beside its own tests, as the 7plus codec does in
# tests/sevenplus/fuzz/seeds/) takes the first directory named <what> in a directory
# fuzz/corpus/ or fuzz/seeds/ of the source tree. The seeds are only read: what the
# fuzzer adds goes to BUILD_DIR/fuzz-work/<what>/, and an input that broke a harness is
# kept in BUILD_DIR/fuzz-findings/ to be run again with `fuzz_<what> FILE`.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR RUNS" >&2
  exit 2
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)  # the harnesses that work on files change their directory
runs=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"

harnesses=$(find "$build" -type f -name 'fuzz_*' -perm -u+x | sort)
if [ -z "$harnesses" ]; then
  echo "no fuzz_* harness in $build (configure with -DTARVO_FUZZ=ON and build)" >&2
  exit 1
fi
for harness in $harnesses; do
  what=${harness##*/fuzz_}
  seeds="$source_dir/tests/fuzz/corpus/$what"
  if [ ! -d "$seeds" ]; then
    seeds=$(find "$source_dir" -path "$build" -prune -o -type d \
      \( -path "*/fuzz/corpus/$what" -o -path "*/fuzz/seeds/$what" \) -print | sort | head -n 1)
  fi
  if [ -z "$seeds" ] || [ ! -d "$seeds" ]; then
    echo "fuzz_$what: no seed corpus (tests/fuzz/corpus/$what/)" >&2
    exit 1
  fi
  work="$build/fuzz-work/$what"
  mkdir -p "$work"
  echo "fuzz_$what: $runs runs from ${seeds#"$source_dir"/}"
  "$harness" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$findings/$what-" "$work" "$seeds" >"$build/fuzz-work/$what.log" 2>&1 || {
    tail -n 40 "$build/fuzz-work/$what.log" >&2
    echo "fuzz_$what failed; the input is in $findings/" >&2
    exit 1
  }
done
echo "every harness ran $runs times without a finding"
