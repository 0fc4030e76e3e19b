#!/usr/bin/env bash
# make run says in the shell, before PIVARA starts, when the terminal is
# smaller than the 80 x 25 PIVARA needs; a terminal large enough, or none,
# hears nothing of it.
#   run_main_size_test.sh SOURCE_DIR
set -u
src=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pivara-size-XXXXXX")
socket=pivara-size-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export PIVARA_DATA=$scratch/data

# A PIVARA that only says the size of the terminal it was given.
build=$scratch/build
mkdir -p "$build/editor" "$build/examples"
echo sample > "$build/examples/PIVARA.DAT"
printf '#!/bin/sh\necho "PIVARA started" >&2\nstty size > "%s/seen.tmp" && mv "%s/seen.tmp" "%s/seen"\n' \
  "$scratch" "$scratch" "$scratch" > "$build/editor/PIVARA"
chmod +x "$build/editor/PIVARA"

# run-main in a terminal of cols x rows; its standard error into said.
run_in_terminal() {
  rm -f "$scratch/seen" "$scratch/said"
  tmux -L "$socket" -f /dev/null new-session -d -x "$1" -y "$2" \
    "bash '$src/scripts/run-main' '$build' 2>'$scratch/said.tmp'; mv '$scratch/said.tmp' '$scratch/said'; sleep 60" ||
    fail "tmux"
  for _ in $(seq 600); do
    [ -e "$scratch/said" ] && break
    sleep 0.1
  done
  tmux -L "$socket" kill-server 2>/dev/null
  [ -e "$scratch/said" ] || fail "run-main did not end in a terminal of $1 x $2"
}

notice="PIVARA needs at least 80 x 25"
for size in "80 20" "60 30" "100 40"; do
  read -r cols rows <<<"$size"
  run_in_terminal "$cols" "$rows"
  read -r seen_rows seen_cols < "$scratch/seen" || fail "PIVARA did not start in $cols x $rows"
  if [ "$seen_rows" -lt 25 ] || [ "$seen_cols" -lt 80 ]; then
    grep -q "This terminal is $seen_cols x $seen_rows, and $notice." "$scratch/said" ||
      fail "no word of the size in $seen_cols x $seen_rows: $(cat "$scratch/said")"
    # Before PIVARA starts, not after it.
    said_at=$(grep -n "$notice" "$scratch/said" | cut -d: -f1)
    started_at=$(grep -n "PIVARA started" "$scratch/said" | cut -d: -f1)
    [ "$said_at" -lt "$started_at" ] || fail "the notice came after PIVARA: $(cat "$scratch/said")"
  else
    ! grep -q "$notice" "$scratch/said" || fail "a notice in $seen_cols x $seen_rows: $(cat "$scratch/said")"
  fi
done
[ "$(cat "$scratch/seen")" = "40 100" ] || fail "the large terminal was not 100 x 40 but $(cat "$scratch/seen")"

# Without a terminal there is no size to speak of.
bash "$src/scripts/run-main" "$build" >/dev/null 2>"$scratch/said" || true
! grep -q "$notice" "$scratch/said" || fail "a notice without a terminal"
echo "ok"
