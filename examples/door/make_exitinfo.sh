#!/usr/bin/env bash
# Writes a sample drop file EXITINFO.BBS (2363 bytes) for trying doordemo:
#   make_exitinfo.sh FILE [ansi|avatar|plain] [MINUTES] [NAME]
# The caller is "Anna Stand" (or NAME) of Bochum, security 100, a screen of
# 24 lines, connected at 38400 bit/s, with the terminal and the minutes
# left given.
set -eu
out=${1:?usage: make_exitinfo.sh FILE [ansi|avatar|plain] [MINUTES] [NAME]}
terminal=${2:-ansi}
minutes=${3:-60}
name=${4:-Anna Stand}
case $terminal in ansi|avatar|plain) ;; *) echo "make_exitinfo.sh: terminal is ansi, avatar or plain" >&2; exit 2 ;; esac
case $minutes in ''|*[!0-9]*) echo "make_exitinfo.sh: MINUTES is a number" >&2; exit 2 ;; esac
[ "$minutes" -le 65535 ] || { echo "make_exitinfo.sh: at most 65535 minutes" >&2; exit 2; }
[ ${#name} -ge 1 ] && [ ${#name} -le 35 ] || { echo "make_exitinfo.sh: NAME has 1 to 35 characters" >&2; exit 2; }

head -c 2363 /dev/zero > "$out"
# put OFFSET FORMAT [ARGS]: printf's output at OFFSET of the file
put() {
  local offset=$1; shift
  printf "$@" | dd of="$out" bs=1 seek="$offset" conv=notrunc status=none
}
byte() { put "$1" "$(printf '\\%03o' "$2")"; }
word() { byte "$1" $(($2 & 255)); byte $(($1 + 1)) $(($2 >> 8)); }
text() { byte "$1" "${#2}"; put $(($1 + 1)) '%s' "$2"; }

word 0 38400               # speed
text 241 "$name"           # user name
text 277 "Bochum"          # location
text 507 "Anna"            # handle
word 691 100               # security level
word 723 24                # lines of the caller's screen
word 1293 "$minutes"       # minutes left
byte 2263 1                # status page 1
case $terminal in
  ansi)   byte 675 8 ;;    # bit 3: ANSI
  avatar) byte 676 2 ;;    # bit 1: AVATAR
  plain)  ;;
esac
