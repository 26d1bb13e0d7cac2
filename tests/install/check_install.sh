#!/bin/sh
# Installs the build into a temporary prefix and checks the files a sysop gets.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
for f in bin/tarvo bin/7plus libexec/tarvo/7plus libexec/tarvo/SCAN share/man/man1/tarvo.1 share/man/man1/7plus.1 \
         share/doc/tarvo/tarvo.cfg.sample share/doc/tarvo/tarvo.cfg.linfbb share/doc/tarvo/README.md \
         share/doc/tarvo/tarvo.service share/doc/tarvo/tarvo.timer; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
[ -x "$prefix/bin/tarvo" ] && [ -x "$prefix/libexec/tarvo/SCAN" ]
# The job's own programs stay out of bin/, where a name like SCAN meets other packages'.
[ ! -e "$prefix/bin/SCAN" ] || { echo "SCAN installed into bin/"; exit 1; }
"$prefix/bin/tarvo" --version | grep -q '^tarvo '
"$prefix/bin/7plus" --version | grep -q '^7plus '
if command -v man > /dev/null 2>&1; then
  man -l "$prefix/share/man/man1/tarvo.1" 2>&1 | grep -q 'TARVO_DRIVE_X'
  man -l "$prefix/share/man/man1/7plus.1" 2>&1 | grep -q 'EXIT STATUS'
fi
grep -qx "ExecStart=$prefix/bin/tarvo --exit-status" "$prefix/share/doc/tarvo/tarvo.service" ||
  { echo "the service does not name the tarvo of the prefix"; exit 1; }
grep -q '^Type=oneshot$' "$prefix/share/doc/tarvo/tarvo.service"
echo "installed and the manual page renders"
