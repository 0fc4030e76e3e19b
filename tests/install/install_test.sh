#!/usr/bin/env bash
# make install into a scratch DESTDIR puts exactly the programs, the
# manual pages and the sample event file there, with their modes; the
# installed programs run, PIVARA on a copy of the sample; make
# uninstall removes every one of them again, and the folders the install
# made, but none that was there before.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
dest=$(mktemp -d "${TMPDIR:-/tmp}/pivara-install-XXXXXX")
trap 'rm -rf "$dest"' EXIT
# Run as a make of its own, not as part of the make that runs the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL
fail() { echo "FAIL: $*"; exit 1; }

make -s -C "$src" install BUILD="$build" DESTDIR="$dest" JOBS=2 >"$dest.log" 2>&1 ||
  { cat "$dest.log"; rm -f "$dest.log"; fail "make install"; }
rm -f "$dest.log"

expected="usr/local/bin/PIVARA 755
usr/local/bin/doordemo 755
usr/local/bin/pivara 777
usr/local/bin/promo 755
usr/local/share/man/man1/doordemo.1 644
usr/local/share/man/man1/pivara.1 644
usr/local/share/man/man1/promo.1 644
usr/local/share/pivara/examples/PIVARA.DAT 644
usr/local/share/pivara/made-folders 644"
got=$(cd "$dest" && find . ! -type d -printf '%P %m\n' | sort)
[ "$got" = "$expected" ] || fail "installed files:
$got
expected:
$expected"

# The installed programs are the real ones, and the pages are the sources.
[ "$("$dest/usr/local/bin/PIVARA" --version)" = "PIVARA 1.41 beta4" ] || fail "installed PIVARA --version"
[ "$("$dest/usr/local/bin/pivara" --version)" = "PIVARA 1.41 beta4" ] || fail "installed pivara --version"
[ "$(readlink "$dest/usr/local/bin/pivara")" = PIVARA ] || fail "pivara is no link to PIVARA beside it"
[ "$("$dest/usr/local/bin/promo" --version)" = "promo 1.0" ] || fail "installed promo --version"
[ "$("$dest/usr/local/bin/doordemo" --version)" = "doordemo 1.0" ] || fail "installed doordemo --version"
cmp -s "$src/man/doordemo.1" "$dest/usr/local/share/man/man1/doordemo.1" || fail "doordemo.1 differs from man/"
cmp -s "$src/man/pivara.1" "$dest/usr/local/share/man/man1/pivara.1" || fail "pivara.1 differs from man/"
# The sample is the one make run starts on, and a copy of it is where the
# page says to start: the installed PIVARA reads its dozen events.
sample=$dest/usr/local/share/pivara/examples/PIVARA.DAT
cmp -s "$build/examples/PIVARA.DAT" "$sample" || fail "the installed sample differs from the build's"
mkdir "$dest/quarx"
cp "$sample" "$dest/quarx/"
events=$(cd "$dest/quarx" && "$dest/usr/local/bin/pivara" --export PIVARA.DAT | grep -c '^\[\[event\]\]$')
[ "$events" -eq "$(($(stat -c %s "$sample") / 1085))" ] && [ "$events" -ge 12 ] ||
  fail "PIVARA --export on a copy of the sample gave $events events"
rm -rf "$dest/quarx"

# Another prefix goes where it is told; a folder that was there stays.
mkdir -p "$dest/opt/pv/bin"
make -s -C "$src" install BUILD="$build" DESTDIR="$dest" PREFIX=/opt/pv JOBS=2 >/dev/null 2>&1 || fail "PREFIX=/opt/pv"
[ -x "$dest/opt/pv/bin/PIVARA" ] && [ -f "$dest/opt/pv/share/man/man1/promo.1" ] || fail "PREFIX=/opt/pv not used"

for prefix in /usr/local /opt/pv; do
  make -s -C "$src" uninstall DESTDIR="$dest" PREFIX="$prefix" >/dev/null 2>&1 || fail "make uninstall PREFIX=$prefix"
done
left=$(cd "$dest" && find . -mindepth 1 -printf '%P\n' | sort)
[ "$left" = "opt
opt/pv
opt/pv/bin" ] || fail "left after make uninstall (only the folders that were there before may stay):
$left"
echo "make install and make uninstall: exactly the expected files"
