# Sourced by the install checks: the BBS's files where Debian's LinFBB keeps them, under
# $root, and the job beside them as the README sets it up, with the sample message base
# and the LinFBB settings file found in the doc directory given.
#   lay_out_linfbb_job <doc dir holding tarvo.cfg.linfbb>
# Sets data (the BBS's data directory) and job (the job's directory).
lay_out_linfbb_job() {
  data=$root/var/lib/ax25/fbb
  job=$root/var/lib/tarvo
  mkdir -p "$data" "$job/parts" "$job/decoded" "$job/x/fbb"
  cp "$source/examples/sample-bbs/fbb/system/dirmes.sys" "$data/dirmes.sys"
  cp -R "$source/examples/sample-bbs/fbb/mail" "$data/mail"
  find "$data" -name .keep -delete
  ln -s "$data" "$job/x/fbb/system"
  ln -s "$data/mail" "$job/x/fbb/mail"
  sed -e "s|/var/lib/tarvo|$job|g" -e "s|/var/lib/ax25/fbb|$data|g" \
    "$1/tarvo.cfg.linfbb" > "$job/tarvo.cfg"
  echo 0 > "$job/tarvo.ptr"
}
