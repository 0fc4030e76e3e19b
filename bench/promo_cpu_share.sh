#!/usr/bin/env bash
# The processor share of promo animating in the terminal presenter, and the
# bytes it sends the terminal: promo runs in a detached tmux terminal of
# 120 x 40 cells; over SECONDS_TO_RUN (10) seconds of its animation, the
# processor time of all its threads (from /proc) over the wall time is its
# share of one core, and tmux's pipe-pane counts what it writes. A retrace
# wait that spun would show close to 100 %. A key ends it.
#
# Run twice: as tmux describes itself (tmux-256color: the 256 colours of the
# xterm palette), and as an xterm with 24-bit colour, whose description
# lists REP (tmux takes both).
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
hz=$(getconf CLK_TCK)
status=0

# measure NOTE [VAR=VALUE ...]: one run with the environment given.
measure() {
  local note=$1
  shift
  local session=promo-cpu-$$ count
  count=$(mktemp)
  tmux new-session -d -s "$session" -x 120 -y 40 "exec env -u DISPLAY -u WAYLAND_DISPLAY $* '$promo'"
  local pid
  pid=$(tmux display-message -p -t "$session" '#{pane_pid}')
  ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
  now() { date +%s.%N; }
  sleep 1  # past the start-up
  tmux pipe-pane -t "$session" "wc -c > '$count'"
  local t0 c0 t1 c1
  t0=$(now); c0=$(ticks)
  sleep "$seconds"
  t1=$(now); c1=$(ticks)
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
  awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$hz" -v bytes="$(cat "$count")" -v note="$note" 'BEGIN {
    cpu = (c1 - c0) / hz; wall = t1 - t0
    printf "promo, terminal presenter 120x40, %s: %.2f s of processor time in %.1f s: %.2f %% of one core; %.0f kB a second to the terminal\n",
      note, cpu, wall, cpu * 100 / wall, bytes / wall / 1000 }'
  rm -f "$count"
  if [ "$ended" = no ]; then
    echo "promo_cpu_share: promo did not end on the key" >&2
    status=1
  fi
}

measure "tmux-256color"
measure "xterm-256color, 24-bit colour" TERM=xterm-256color COLORTERM=truecolor
exit $status
