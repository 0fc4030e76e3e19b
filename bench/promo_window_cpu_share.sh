#!/usr/bin/env bash
# The processor share of promo animating in its SDL window on a display
# without a graphics processor: promo runs on a fresh Xvfb server (whose GL
# is Mesa's software rasteriser); over SECONDS_TO_RUN (10) seconds of its
# animation, the processor time of all its threads (from /proc) over the
# wall time is its share of one core. The X server's own time is counted
# apart, since it does the work of showing the pictures.
set -u
here=$(cd "$(dirname "$0")" && pwd)
promo=${PROMO:-$here/../promo/promo}
seconds=${SECONDS_TO_RUN:-10}
if ! command -v Xvfb >/dev/null; then
  echo "promo_window_cpu_share: Xvfb is missing, skipped"
  exit 0
fi
if [ ! -x "$promo" ]; then
  echo "promo_window_cpu_share: no promo program at $promo" >&2
  exit 1
fi
display=
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "promo_window_cpu_share: no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
promo_pid=
trap 'kill $promo_pid "$xvfb" 2>/dev/null; wait 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

DISPLAY=$display "$promo" </dev/null >/dev/null 2>&1 &
promo_pid=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }
sleep 1  # past the start-up
t0=$(now); c0=$(ticks "$promo_pid"); x0=$(ticks "$xvfb")
sleep "$seconds"
t1=$(now); c1=$(ticks "$promo_pid"); x1=$(ticks "$xvfb")
hz=$(getconf CLK_TCK)
awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v x0="$x0" -v x1="$x1" -v hz="$hz" -v how="${SDL_RENDER_DRIVER:-chosen by promo}" 'BEGIN {
  wall = t1 - t0; cpu = (c1 - c0) / hz; x = (x1 - x0) / hz
  printf "promo, SDL window 640x480 on Xvfb (renderer %s): %.1f %% of one core; the X server %.1f %%\n", how, cpu * 100 / wall, x * 100 / wall }'
