#!/usr/bin/env bash
# The user's event file lives outside the build folder: make run starts
# PIVARA on it there (the sample at first), and make clean removes the
# build folder but never the file, nor one an older make run left in the
# build folder.
#   event_file_kept_test.sh SOURCE_DIR
set -u
src=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pivara-kept-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unset MAKEFLAGS MFLAGS MAKELEVEL
fail() { echo "FAIL: $*"; exit 1; }
export PIVARA_DATA=$scratch/data

# A build folder as make run leaves it; its PIVARA only says where it ran.
build=$scratch/build
mkdir -p "$build/editor" "$build/examples"
echo sample > "$build/examples/PIVARA.DAT"
printf '#!/bin/sh\necho "$(pwd) $*" > "%s/ran"\n' "$scratch" > "$build/editor/PIVARA"
chmod +x "$build/editor/PIVARA"

bash "$src/scripts/run-main" "$build" 2>"$scratch/said" || fail "run-main"
[ "$(cat "$scratch/ran")" = "$PIVARA_DATA PIVARA.DAT" ] || fail "PIVARA ran as: $(cat "$scratch/ran")"
[ "$(cat "$PIVARA_DATA/PIVARA.DAT")" = sample ] || fail "the event file does not start as the sample"
grep -q "$PIVARA_DATA/PIVARA.DAT" "$scratch/said" || fail "run-main does not say where the file is"
echo edited > "$PIVARA_DATA/PIVARA.DAT"

clean() {
  make -s -C "$src" clean BUILD="$build" ASAN_BUILD="$scratch/a" RELEASE_BUILD="$scratch/r" \
    CLANG_BUILD="$scratch/c" >/dev/null 2>&1 || fail "make clean"
}
clean
[ ! -e "$build" ] || fail "make clean left the build folder"
[ "$(cat "$PIVARA_DATA/PIVARA.DAT")" = edited ] || fail "make clean took the edits"

# The file an older make run kept in the build folder survives the clean.
rm -rf "$PIVARA_DATA"
mkdir -p "$build/editor"
echo older > "$build/editor/PIVARA.DAT"
clean
[ "$(cat "$PIVARA_DATA/PIVARA.DAT" 2>/dev/null)" = older ] || fail "make clean took the older run's file"
echo "ok"
