#!/bin/sh
# Writes the sample event file of PIVARA: a dozen events of every kind, in
# the record format of the editor (1085 bytes each, CP437 texts, 6-byte reals).
# With -n the events are repeated in turn until the file holds COUNT records
# (for benchmarks: -n 100000 makes about 108 MB).
#   make_events.sh [-n COUNT] OUTPUT
set -eu
usage() { echo "usage: $0 [-n COUNT] OUTPUT" >&2; exit 2; }
count=
if [ $# -ge 1 ] && [ "$1" = -n ]; then
  [ $# -ge 2 ] || usage
  count=$2
  shift 2
  case $count in '' | *[!0-9]*) usage ;; esac
  [ "$count" -ge 1 ] || usage
fi
[ $# -eq 1 ] || usage
out=$1
tmp=$out.part
: > "$tmp"
trap 'rm -f "$tmp" "$tmp.2"' EXIT

zeros() { head -c "$1" /dev/zero >> "$tmp"; }
byte() { printf "\\$(printf '%03o' "$1")" >> "$tmp"; }

# A length-prefixed string of at most $1 characters, in CP437.
text() {
  width=$1
  cp437=$(printf '%s' "$2" | iconv -f UTF-8 -t CP437)
  len=$(($(printf "%s" "$cp437" | wc -c)))
  if [ "$len" -gt "$width" ]; then echo "$0: text longer than $width: $2" >&2; exit 1; fi
  byte "$len"
  printf '%s' "$cp437" >> "$tmp"
  zeros $((width - len))
}

# The 6-byte real of a non-negative amount written as a whole number or with
# ".5": exponent biased by 129, then 39 fraction bits, low byte first.
real48() {
  case $1 in
    *.5) n=$((2 * ${1%.5} + 1)); d=1 ;;
    *) n=$1; d=0 ;;
  esac
  if [ "$n" -eq 0 ]; then zeros 6; return; fi
  k=0
  while [ $((n >> (k + 1))) -gt 0 ]; do k=$((k + 1)); done
  f=$(((n - (1 << k)) << (39 - k)))
  byte $((k - d + 129))
  for i in 0 1 2 3; do byte $(((f >> (8 * i)) & 255)); done
  byte $(((f >> 32) & 127))
}

# event ARTICLE AMOUNT DIRECTION ADVERT EXTRA ACTIVE MARKED LINE...
event() {
  article=$1 amount=$2 direction=$3 advert=$4 extra=$5 active=$6 marked=$7
  shift 7
  [ $# -le 8 ] || { echo "$0: more than 8 lines" >&2; exit 1; }
  lines=0
  for line in "$@"; do text 70 "$line"; lines=$((lines + 1)); done
  while [ $lines -lt 8 ]; do text 70 ""; lines=$((lines + 1)); done
  byte "$article"; real48 "$amount"; byte "$direction"
  byte "$advert"; byte "$extra"; byte 0; byte "$active"
  zeros 199
  byte "$marked"
  for i in 1 2 3 4 5; do text 60 ""; done
}

down=1 up=2

event 1 40 $down 0 0 1 0 \
  "Eine Schulklasse auf Wandertag macht an Deiner Bude Rast." \
  "Dreißig hungrige Kinder wollen Pommes - und zwar sofort!" \
  "" \
  "Dein Vorrat an Pommes Frites schrumpft um 40 Portionen."
event 4 60 $down 0 0 1 0 \
  "Hitzewelle! Das Thermometer zeigt 34 Grad im Schatten." \
  "Jeder, der vorbeikommt, will eine eiskalte Cola."
event 2 50 $up 0 0 1 0 \
  "Dein Großhändler feiert Jubiläum und schenkt Dir" \
  "eine Kiste Würstchen. Herzlichen Glückwunsch!"
event 6 99999 $down 0 0 1 0 \
  "Über Nacht ist der Strom ausgefallen." \
  "Die Kühltruhe ist aufgetaut, das ganze Erdbeer-Eis" \
  "ist nur noch eine rosa Pfütze."
event 0 250 $down 0 0 1 0 \
  "Ein Brief vom Finanzamt: Für das letzte Jahr wird eine" \
  "Nachzahlung fällig. Das tut weh!"
event 0 150 $up 0 0 1 0 \
  "Du hast beim Preisausschreiben der Lokalzeitung gewonnen!" \
  "Der Scheck geht sofort auf Dein Konto."
event 0 12.5 $up 0 0 1 0 \
  "Ein Stammkunde hat seine Schulden bei Dir bezahlt."
event 0 6 0 1 0 1 0 \
  "Ein Herbststurm hat in der Nacht Deine Werbewand" \
  "umgeworfen. Die ist nicht mehr zu retten."
event 0 1 0 1 0 1 0 \
  "Ein Platzregen - Deine kleinen Handzettel sind" \
  "völlig aufgeweicht."
event 0 8 0 0 1 1 0 \
  "Ein Gewitter mit Blitzeinschlag: Deine Spülmaschine" \
  "gibt keinen Mucks mehr von sich."
event 0 10 0 0 1 1 0 \
  "Dein Mitarbeiter hat ein besseres Angebot bekommen" \
  "und kündigt fristlos."
event 12 25 $down 0 0 1 1 \
  "Ein Kunde hat mit einem Deiner Lose 500 DM gewonnen!" \
  "Jetzt will die ganze Straße ein Lotterielos."
event 0 0 0 0 0 0 0 \
  "Frau Müller vom Kiosk gegenüber grüßt freundlich." \
  "(Sonst passiert heute nichts.)"

# Repeat the events: double the file until it is long enough, then cut it.
if [ -n "$count" ]; then
  want=$((count * 1085))
  while [ "$(wc -c < "$tmp")" -lt "$want" ]; do
    cat "$tmp" "$tmp" > "$tmp.2"
    mv "$tmp.2" "$tmp"
  done
  head -c "$want" "$tmp" > "$tmp.2"
  mv "$tmp.2" "$tmp"
fi

mv "$tmp" "$out"
trap - EXIT
