#!/usr/bin/env bash
# The start of a door, as BBS software pays it for every caller: doordemo
# for a caller on standard input who is gone at once (end of input), from
# exec to its end: the power-on of the virtual PC with its expanded and
# extended memory, the drop file, the log line. Its time, resident memory
# and page faults, against the same figures of `cat /dev/null` measured in
# the same run: what any program costs the host to start at all.
set -u
here=$(cd "$(dirname "$0")" && pwd)
door=${DOORDEMO:-$here/../doordemo/doordemo}
examples=@PROJECT_SOURCE_DIR@/examples/door
runs=${RUNS:-300}
for tool in hyperfine /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "door_start: $tool is missing (packages hyperfine, time), skipped"
    exit 0
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/* "$work/"

hyperfine -N -w 20 -r "$runs" --export-json "$work/times.json" \
  "cat /dev/null" "$door -I -S $work" >/dev/null 2>&1 </dev/null
mean() { grep -o '"mean": *[0-9.e-]*' "$work/times.json" | sed -n "${1}p" | sed 's/.*: *//'; }
peer=$(mean 1)
own=$(mean 2)

usage() {
  /usr/bin/time -f '%M %R' "$@" </dev/null >/dev/null 2>"$work/usage" || true
  tail -n 1 "$work/usage"
}
read -r peerKb peerFaults < <(usage cat /dev/null)
read -r ownKb ownFaults < <(usage "$door" -I -S "$work")

awk -v p="$peer" -v o="$own" -v pk="$peerKb" -v ok="$ownKb" -v pf="$peerFaults" -v of="$ownFaults" 'BEGIN {
  printf "%-22s %12s %12s %8s\n", "", "doordemo", "cat", "ratio"
  printf "%-22s %9.2f ms %9.2f ms %8.1f\n", "start to end", o * 1000, p * 1000, o / p
  printf "%-22s %9.1f MB %9.1f MB %8.1f\n", "resident memory, most", ok / 1024, pk / 1024, ok / pk
  printf "%-22s %12d %12d %8.1f\n", "page faults", of, pf, of / pf
}'
