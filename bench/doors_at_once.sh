#!/usr/bin/env bash
# Fifty callers at once: doordemo started once per connection by
# systemd-socket-activate (-N auto, a drop file and log per node), the
# callers plain TCP connections that answer nothing (the door's terminal
# probe runs out) and then sit at the question for the stand's name. For
# the doors of the callers: resident memory (RSS, and PSS, which counts the
# pages the doors share once), the processor time it took each to reach
# the question, and its processor share while it waits. The reference,
# measured in the same run first: one door with one caller.
set -u
here=$(cd "$(dirname "$0")" && pwd)
door=${DOORDEMO:-$here/../doordemo/doordemo}
examples=@PROJECT_SOURCE_DIR@/examples/door
callers=${CALLERS:-50}
idle=${SECONDS_IDLE:-10}
if ! command -v systemd-socket-activate >/dev/null; then
  echo "doors_at_once: systemd-socket-activate is missing (package systemd), skipped"
  exit 0
fi
if [ ! -x "$door" ]; then
  echo "doors_at_once: no doordemo program at $door" >&2
  exit 1
fi
work=$(mktemp -d)
activator=
clients=()
finish() {
  for c in "${clients[@]}"; do kill "$c" 2>/dev/null; done
  [ -n "$activator" ] && kill "$activator" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

"$examples/make_exitinfo.sh" "$work/template.bbs" ansi 60
cp "$examples/NEWS.ASC" "$work/"
for n in $(seq 1 "$callers"); do cp "$work/template.bbs" "$work/NODE$n.BBS"; done
: > "$work/UserOn.BBS"

port=$(( 20000 + RANDOM % 20000 ))
systemd-socket-activate --accept -l "127.0.0.1:$port" "$door" -N auto -S "$work" \
  -E "$work/NODE*N.BBS" -L "$work/DOOR*N.LOG" 2> "$work/activator.log" &
activator=$!
for _ in $(seq 100); do grep -q "Listening on" "$work/activator.log" 2>/dev/null && break; sleep 0.05; done

# caller I: a connection that reads until the door's greeting, then holds on.
caller() {
  ( exec 3<>"/dev/tcp/127.0.0.1/$port" || exit 1
    timeout 30 grep -a -m1 -q "Welcome to DOORDEMO" <&3 && : > "$work/ready.$1"
    exec sleep 100000 <&3 ) &
  clients+=($!)
}
# doors: the pids of the doors running now.
doors() { pgrep -P "$activator" | tr '\n' ' '; }
# sum FIELD PIDS...: a field (kB) of /proc/PID/status or smaps_rollup, summed.
sum() {
  local field=$1 file=status total=0 v; shift
  [ "$field" = Pss ] && file=smaps_rollup
  for p in "$@"; do v=$(awk -v f="$field:" '$1 == f { print $2 }' "/proc/$p/$file"); total=$((total + v)); done
  echo "$total"
}
# cpu PIDS...: processor time in nanoseconds, summed (the scheduler's count,
# finer than the clock ticks of /proc/PID/stat).
cpu() { local total=0 p; for p in "$@"; do total=$((total + $(awk '{ print $1 }' "/proc/$p/schedstat"))); done; echo "$total"; }
await() {  # await N: until N callers have their greeting
  for _ in $(seq 600); do [ "$(ls "$work" | grep -c '^ready\.')" -ge "$1" ] && return 0; sleep 0.05; done
  echo "doors_at_once: only $(ls "$work" | grep -c '^ready\.') of $1 callers greeted" >&2
  exit 1
}

# measure N: N callers; prints N, RSS kB, PSS kB, processor ns to the greeting
# and while waiting (all summed).
measure() {
  local n=$1 i
  for i in $(seq "$n"); do caller "$i.$n"; done
  await "$n"
  sleep 0.5
  local pids; pids=$(doors)
  local rss pss t0 t1
  rss=$(sum VmRSS $pids); pss=$(sum Pss $pids); t0=$(cpu $pids)
  sleep "$idle"
  t1=$(cpu $pids)
  echo "$n $rss $pss $t0 $((t1 - t0))"
  for c in "${clients[@]}"; do kill "$c" 2>/dev/null; done
  clients=()
  rm -f "$work"/ready.*
  for _ in $(seq 200); do [ -z "$(doors)" ] && break; sleep 0.05; done
}

read -r _ rss1 pss1 start1 idle1 <<< "$(measure 1)"
read -r n rssN pssN startN idleN <<< "$(measure "$callers")"
awk -v n="$n" -v idle="$idle" -v rss1="$rss1" -v pss1="$pss1" -v start1="$start1" -v idle1="$idle1" \
    -v rssN="$rssN" -v pssN="$pssN" -v startN="$startN" -v idleN="$idleN" 'BEGIN {
  printf "%-44s %14s %14s %8s\n", "per door", "1 caller", n " callers", "ratio"
  printf "%-44s %11.0f kB %11.0f kB %8.2f\n", "resident memory (RSS)", rss1, rssN / n, (rssN / n) / rss1
  printf "%-44s %11.0f kB %11.0f kB %8.2f\n", "proportional share (PSS)", pss1, pssN / n, (pssN / n) / pss1
  printf "%-44s %11.2f ms %11.2f ms %8.2f\n", "processor time to the greeting", start1 / 1e6, startN / n / 1e6, (startN / n) / start1
  printf "%-44s %12.3f %% %12.3f %% %8.2f\n", "processor share waiting " idle " s", idle1 * 100 / 1e9 / idle, idleN * 100 / n / 1e9 / idle, (idleN / n) / idle1
  printf "%-44s %14s %11.0f kB\n", "all " n " doors: RSS", "", rssN
  printf "%-44s %14s %11.0f kB\n", "all " n " doors: PSS", "", pssN
  printf "%-44s %14s %12.3f %%\n", "all " n " doors: processor share waiting", "", idleN * 100 / 1e9 / idle
}'
