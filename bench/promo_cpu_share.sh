#!/usr/bin/env bash
# The processor share of promo animating in the terminal presenter, how
# often it wakes, and the bytes it sends the terminal: promo runs in a
# detached tmux terminal of 120 x 40 cells; over SECONDS_TO_RUN (10)
# seconds of its animation, the processor time of all its threads (from
# /proc/<pid>/task/*/schedstat, in nanoseconds) over the wall time is its
# share of one core, their voluntary context switches are its wakes, and
# tmux's pipe-pane counts what it writes. A retrace wait that spun would
# show close to 100 %. A key ends it.
#
# Run twice: as tmux describes itself (tmux-256color: the 256 colours of the
# xterm palette), and as an xterm with 24-bit colour, whose description
# lists REP (tmux takes both).
#
# PROMO_BEFORE=path/to/an/older/promo measures that program too, each
# measurement taken for both, one after the other, ROUNDS (1) times, so
# that both see the same load.
set -u
here=$(cd "$(dirname "$0")" && pwd)
promo=${PROMO:-$here/../promo/promo}
seconds=${SECONDS_TO_RUN:-10}
if ! command -v tmux >/dev/null; then
  echo "promo_cpu_share: tmux is missing, skipped"
  exit 0
fi
if [ ! -x "$promo" ]; then
  echo "promo_cpu_share: no promo program at $promo" >&2
  exit 1
fi
before=${PROMO_BEFORE:-}
rounds=${ROUNDS:-1}
status=0

# measure PROGRAM NOTE [VAR=VALUE ...]: one run with the environment given.
measure() {
  local program=$1 note=$2
  shift 2
  local session=promo-cpu-$$ count
  count=$(mktemp)
  tmux new-session -d -s "$session" -x 120 -y 40 "exec env -u DISPLAY -u WAYLAND_DISPLAY $* '$program'"
  local pid
  pid=$(tmux display-message -p -t "$session" '#{pane_pid}')
  # Nanoseconds on a processor, and voluntary switches (wakes), of all threads.
  ticks() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d\n", ns }'; }
  wakes() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
  now() { date +%s.%N; }
  sleep 1  # past the start-up
  tmux pipe-pane -t "$session" "wc -c > '$count'"
  local t0 c0 w0 t1 c1 w1
  t0=$(now); c0=$(ticks); w0=$(wakes)
  sleep "$seconds"
  t1=$(now); c1=$(ticks); w1=$(wakes)
  tmux pipe-pane -t "$session"  # closes the pipe: wc writes its count
  tmux send-keys -t "$session" q
  # Ended once it is gone or a zombie that tmux has not reaped yet.
  running() {
    local state
    state=$(awk '/^State:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ]
  }
  for _ in $(seq 50); do running || break; sleep 0.1; done
  local ended=yes
  running && ended=no
  tmux kill-session -t "$session" 2>/dev/null
  for _ in $(seq 20); do [ -s "$count" ] && break; sleep 0.1; done
  awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v w0="$w0" -v w1="$w1" -v bytes="$(cat "$count")" \
      -v note="$note" -v name="$(basename "$(dirname "$(dirname "$program")")")/promo" 'BEGIN {
    cpu = (c1 - c0) / 1e9; wall = t1 - t0
    printf "%s, terminal presenter 120x40, %s: %.3f s of processor time in %.1f s: %.2f %% of one core; %.0f wakes a second; %.0f kB a second to the terminal\n",
      name, note, cpu, wall, cpu * 100 / wall, (w1 - w0) / wall, bytes / wall / 1000 }'
  rm -f "$count"
  if [ "$ended" = no ]; then
    echo "promo_cpu_share: promo did not end on the key" >&2
    status=1
  fi
}

for _ in $(seq "$rounds"); do
  for program in ${before:+"$before"} "$promo"; do
    measure "$program" "tmux-256color"
  done
  for program in ${before:+"$before"} "$promo"; do
    measure "$program" "xterm-256color, 24-bit colour" TERM=xterm-256color COLORTERM=truecolor
  done
done
exit $status
