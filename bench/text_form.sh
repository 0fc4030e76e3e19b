#!/usr/bin/env bash
# The text form beside its peers, measured in the same run, the two of a
# pair one after the other, ROUNDS times: PIVARA --export of an event file
# against cat of the same file into the same place (/dev/null, a file, a
# pipe), and PIVARA --import-text of that text against Python's tomllib
# reading it and against cp + sync of the event file it gives. For each
# size of SIZES (records, made by examples/make_events.sh): the medians,
# the median of the ratios of each round, and the peak memory (largest
# resident set, from GNU time) of each program.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
pivara=${PIVARA:-$here/../editor/PIVARA}
make_events=@PROJECT_SOURCE_DIR@/examples/make_events.sh
sizes=${SIZES:-20000 200000}
rounds=${ROUNDS:-5}
for tool in /usr/bin/time python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "text_form: $tool is missing, skipped"
    exit 0
  fi
done
if [ ! -x "$pivara" ]; then
  echo "text_form: no PIVARA program at $pivara" >&2
  exit 1
fi
work=$(mktemp -d "${BENCH_DIR:-/var/tmp}/text-form-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs a command line (through sh), appends its wall time in milliseconds
# to the file $1 and its peak memory in KiB to $1.mem.
measure() {
  local into=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/peak" sh -c "$*"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 )) >> "$into"
  cat "$work/peak" >> "$into.mem"
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { sort -n "$1.mem" | tail -1; }
# The median of the ratios of the same rounds of two measures.
ratio() { paste "$1" "$2" | awk '{ print ($2 > 0 ? $1 / $2 : 0) }' > "$work/ratio"; median "$work/ratio"; }

printf '%-9s %-30s %10s %10s %8s %12s %12s\n' records measure "PIVARA ms" "peer ms" ratio "PIVARA KiB" "peer KiB"
row() {  # records, name, ours, peer
  printf '%-9s %-30s %10s %10s %8.2f %12s %12s\n' "$1" "$2" "$(median "$3")" "$(median "$4")" "$(ratio "$3" "$4")" \
    "$(peak "$3")" "$(peak "$4")"
}

for n in $sizes; do
  dat=$work/E$n.DAT
  toml=$work/E$n.TOML
  sh "$make_events" -n "$n" "$dat"
  "$pivara" --export "$dat" > "$toml"
  m=$work/m$n
  rm -f "$m".*
  for _ in $(seq "$rounds"); do
    measure "$m.export-null" "'$pivara' --export '$dat' > /dev/null"
    measure "$m.cat-null" "cat '$dat' > /dev/null"
    measure "$m.export-file" "'$pivara' --export '$dat' > '$work/out'"
    rm -f "$work/out"
    measure "$m.cat-file" "cat '$dat' > '$work/out'"
    rm -f "$work/out"
    measure "$m.export-pipe" "'$pivara' --export '$dat' | cat > /dev/null"
    measure "$m.cat-pipe" "cat '$dat' | cat > /dev/null"
    rm -f "$work/NEW.DAT"
    measure "$m.import" "'$pivara' --import-text '$toml' '$work/NEW.DAT'"
    cmp -s "$work/NEW.DAT" "$dat" || { echo "text_form: the import gave other bytes" >&2; exit 1; }
    measure "$m.tomllib" "python3 -c 'import sys, tomllib; tomllib.load(open(sys.argv[1], \"rb\"))' '$toml'"
    rm -f "$work/COPY.DAT"
    measure "$m.cp" "cp '$work/NEW.DAT' '$work/COPY.DAT' && sync '$work/COPY.DAT'"
    rm -f "$work/NEW.DAT" "$work/COPY.DAT"
  done
  row "$n" "export > /dev/null vs cat" "$m.export-null" "$m.cat-null"
  row "$n" "export > file vs cat" "$m.export-file" "$m.cat-file"
  row "$n" "export | cat vs cat | cat" "$m.export-pipe" "$m.cat-pipe"
  row "$n" "import vs tomllib" "$m.import" "$m.tomllib"
  row "$n" "import vs cp + sync" "$m.import" "$m.cp"
  echo "$n records: event file $(stat -c %s "$dat") bytes, text $(stat -c %s "$toml") bytes ($(( $(stat -c %s "$toml") / 1024 )) KiB)"
  rm -f "$dat" "$toml"
done
