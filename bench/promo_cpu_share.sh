#!/usr/bin/env bash
# The processor share of promo animating in the terminal presenter: promo
# runs in a detached tmux terminal of 120 x 40 cells; over SECONDS_TO_RUN
# (10) seconds of its animation, the processor time of all its threads
# (from /proc) over the wall time is its share of one core. A retrace wait
# that spun would show close to 100 %. A key ends it.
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
session=promo-cpu-$$
tmux new-session -d -s "$session" -x 120 -y 40 "exec env -u DISPLAY -u WAYLAND_DISPLAY '$promo'"
pid=$(tmux display-message -p -t "$session" '#{pane_pid}')
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
now() { date +%s.%N; }
sleep 1  # past the start-up
t0=$(now); c0=$(ticks)
sleep "$seconds"
t1=$(now); c1=$(ticks)
tmux send-keys -t "$session" q
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
ended=yes
kill -0 "$pid" 2>/dev/null && ended=no
tmux kill-session -t "$session" 2>/dev/null
hz=$(getconf CLK_TCK)
awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$hz" 'BEGIN {
  cpu = (c1 - c0) / hz; wall = t1 - t0
  printf "promo, terminal presenter 120x40: %.2f s of processor time in %.1f s: %.1f %% of one core\n", cpu, wall, cpu * 100 / wall }'
if [ "$ended" = no ]; then
  echo "promo_cpu_share: promo did not end on the key" >&2
  exit 1
fi
