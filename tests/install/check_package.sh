#!/bin/sh
# Builds the Debian package from the build tree as a sysop does (cpack -G DEB), checks what
# it holds and declares, runs the packaged tarvo from the unpacked tree on a LinFBB-like
# BBS, and asks lintian where it is installed. Skipped (77) without dpkg-deb.
#   check_package.sh <build dir> <source dir>
set -eu
build=$1
source=$2
command -v dpkg-deb > /dev/null 2>&1 || { echo "no dpkg-deb: skipped"; exit 77; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
. "$source/tests/install/linfbb_job.sh"
(cd "$root" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/out" > "$root/cpack.txt" 2>&1) ||
  { cat "$root/cpack.txt"; exit 1; }
deb=$(ls "$root"/out/tarvo_*.deb)
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$root/contents.txt"
for f in /usr/bin/tarvo /usr/bin/7plus /usr/libexec/tarvo/7plus /usr/libexec/tarvo/SCAN \
         /usr/share/man/man1/tarvo.1.gz /usr/share/man/man1/7plus.1.gz \
         /usr/share/doc/tarvo/copyright /usr/share/doc/tarvo/changelog.gz \
         /usr/share/doc/tarvo/tarvo.cfg.linfbb /usr/share/doc/tarvo/tarvo.cfg.sample \
         /lib/systemd/system/tarvo.service /lib/systemd/system/tarvo.timer; do
  grep -qx "$f" "$root/contents.txt" || { echo "the package lacks $f"; cat "$root/contents.txt"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "no Depends on libc6"; exit 1; }
dpkg-deb -f "$deb" Recommends | grep -q 'clamav' || { echo "clamav is not recommended"; exit 1; }

tree=$root/unpacked
dpkg-deb -x "$deb" "$tree"
grep -qx 'ExecStart=/usr/bin/tarvo --exit-status' "$tree/lib/systemd/system/tarvo.service" ||
  { echo "the packaged service does not run /usr/bin/tarvo --exit-status"; exit 1; }
"$tree/usr/bin/tarvo" --version | grep -q '^tarvo '

# A run of the packaged tarvo: it finds its own 7plus and SCAN in the unpacked libexec/tarvo.
lay_out_linfbb_job "$tree/usr/share/doc/tarvo"
(cd "$job" && env -i PATH=/usr/bin:/bin TARVO_DRIVE_X="$job/x" "$tree/usr/bin/tarvo" > "$root/run.txt" 2>&1) ||
  { echo "the packaged tarvo failed"; cat "$root/run.txt"; exit 1; }
grep -q "All done. 73's..." "$root/run.txt" || { echo "the run did not end well"; cat "$root/run.txt"; exit 1; }
if grep -q "Bad command or file name" "$root/run.txt"; then
  echo "the packaged tarvo did not find its programs"; cat "$root/run.txt"; exit 1
fi
[ -f "$job/decoded/NOTES.TXT" ] || { echo "the packaged 7plus decoded nothing"; cat "$root/run.txt"; exit 1; }

if command -v lintian > /dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' > "$root/lintian.txt" || true
  if [ -s "$root/lintian.txt" ]; then echo "lintian:"; cat "$root/lintian.txt"; exit 1; fi
  echo "lintian finds nothing"
fi
echo "the package holds and declares what it should, and its tarvo runs"
