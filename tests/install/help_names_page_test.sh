#!/usr/bin/env bash
# Each program's --help ends by naming where to read on: its manual page,
# which the tree holds (launch, which has none, its page of docs/).
#   help_names_page_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
status=0
while read -r program page; do
  help=$("$build/$program" --help </dev/null 2>&1)
  code=$?
  last=$(grep . <<<"$help" | tail -n 1)
  name=$(basename "$page" .1)
  case $page in
    man/*) want="The manual page: man $name (in the source tree: man -l $page)" ;;
    *) want="More in $page of the source tree." ;;
  esac
  if [ $code -ne 0 ] || [ "$last" != "$want" ]; then
    echo "FAIL: $program --help (exit code $code) ends with \"$last\", not \"$want\""
    status=1
  fi
  [ -f "$src/$page" ] || { echo "FAIL: $program --help names $page, which is missing"; status=1; }
done <<'PROGRAMS'
editor/PIVARA man/pivara.1
promo/promo man/promo.1
doordemo/doordemo man/doordemo.1
tools/launch docs/dos-shell.md
PROGRAMS
[ $status -eq 0 ] && echo "every help names its page"
exit $status
