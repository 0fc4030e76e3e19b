#!/usr/bin/env bash
# Every manual page formats without a warning from man and groff.
#   man_pages_test.sh SOURCE_DIR
set -u
src=$1
status=0
for page in "$src"/man/*.1; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL: $(basename "$page"):"
    echo "$warnings"
    status=1
  fi
  # The page says what its name says, and has the sections a reader looks for.
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS"; do
    if ! grep -qx "$section" <<<"$text"; then
      echo "FAIL: $(basename "$page") has no section $section"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "every page is clean"
exit $status
