#!/bin/sh
# Installs the build into a temporary prefix, lays out a LinFBB-like BBS as the README's
# steps do, and runs the README's cron line, then the systemd service's command, each in
# the bare environment cron and systemd give (env -i, PATH=/usr/bin:/bin): the job must
# find its own decoder and scanner, decode, scan and post.
#   check_cron.sh <build dir> <source dir>
set -eu
build=$1
source=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
. "$source/tests/install/linfbb_job.sh"
prefix=$root/usr/local
cmake --install "$build" --prefix "$prefix" > /dev/null
[ -x "$prefix/libexec/tarvo/7plus" ] && [ -x "$prefix/libexec/tarvo/SCAN" ] ||
  { echo "the job's programs are not installed in libexec/tarvo"; exit 1; }

# The BBS's files where LinFBB keeps them, and the job as the README sets it up.
lay_out_linfbb_job "$prefix/share/doc/tarvo"

check_run() {
  what=$1
  log=$2
  grep -q "All done. 73's..." "$log" || { echo "$what: the run did not end well"; cat "$log"; exit 1; }
  if grep -q "Bad command or file name" "$log"; then
    echo "$what: a program was not found"; cat "$log"; exit 1
  fi
  [ -f "$job/decoded/NOTES.TXT" ] || { echo "$what: the complete file was not decoded"; exit 1; }
  [ -f "$job/scan.log" ] || { echo "$what: the scanner did not run"; exit 1; }
  grep -q "TARVO Job Report" "$data/mail/mail.in" || { echo "$what: no job report"; exit 1; }
}

# The cron line, exactly as the README shows it, with this tree's paths.
line=$(grep -E '^ +\*/30 \* \* \* \* ' "$source/README.md" | head -n 1)
[ -n "$line" ] || { echo "no cron line in the README"; exit 1; }
command=$(echo "$line" | sed -E 's/^ *([^ ]+ +){5}//' |
  sed -e "s|/var/lib/tarvo|$job|g" -e "s|/usr/local|$prefix|g")
env -i PATH=/usr/bin:/bin SHELL=/bin/sh HOME="$root" LOGNAME=root /bin/sh -c "$command" \
  2> "$root/cron-mail.txt"
check_run "cron" "$job/last-run.txt"

# The systemd service: its working directory, its environment and its command.
unit=$prefix/share/doc/tarvo/tarvo.service
workdir=$(sed -n 's/^WorkingDirectory=//p' "$unit" | sed "s|/var/lib/tarvo|$job|g")
environment=$(sed -n 's/^Environment=//p' "$unit" | sed "s|/var/lib/tarvo|$job|g")
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
case "$exec_start" in
  "$prefix/bin/tarvo --exit-status") ;;
  *) echo "the service's ExecStart does not follow the prefix: $exec_start"; exit 1 ;;
esac
rm -f "$data/mail/mail.in" "$job/scan.log"
rm -rf "$job/decoded" && mkdir "$job/decoded"
echo 0 > "$job/tarvo.ptr"
# The service runs with --exit-status; a fresh machine may have no virus database (4).
set +e
(cd "$workdir" && env -i PATH=/usr/bin:/bin $environment $exec_start > "$root/journal.txt" 2>&1)
status=$?
set -e
[ "$status" -eq 0 ] || [ "$status" -eq 4 ] || { echo "systemd: exit status $status"; cat "$root/journal.txt"; exit 1; }
check_run "systemd" "$root/journal.txt"
echo "the README's cron line and the systemd service run the job as installed"
