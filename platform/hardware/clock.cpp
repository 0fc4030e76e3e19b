#include "platform/hardware/clock.h"

#include <cerrno>
#include <ctime>

#include "platform/hardware/memory.h"

namespace platform {

namespace {
// A fixed clock is kept as its offset from the host's wall clock, so that it
// runs on from the time it was set to.
bool fixed = false;
int64_t offsetSeconds = 0;
uint64_t testAdvanceMs = 0;
// The ticks are brought up to date from the monotonic clock: the last
// moment they were, and the part of a tick left over then (in 1/86400000
// ticks).
uint64_t ticksUpdatedMs = 0;
uint64_t tickRemainder = 0;

struct timespec WallNow() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  ts.tv_sec += fixed ? offsetSeconds + int64_t(testAdvanceMs / 1000) : 0;
  return ts;
}

}  // namespace

struct tm LocalClock(long& nanoseconds) {
  struct timespec ts = WallNow();
  nanoseconds = ts.tv_nsec;
  time_t t = ts.tv_sec;
  struct tm lt;
  localtime_r(&t, &lt);
  return lt;
}

void SetClockTo(time_t target) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  offsetSeconds = int64_t(target) - int64_t(ts.tv_sec);
  fixed = true;
}

void UseHostClock() {
  fixed = false;
  offsetSeconds = 0;
}

int64_t MonotonicNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec + int64_t(testAdvanceMs) * 1'000'000;
}

uint64_t MonotonicMs() { return uint64_t(MonotonicNs() / 1'000'000); }

void SleepUntilMonotonicNs(int64_t t) {
  int64_t host = t - int64_t(testAdvanceMs) * 1'000'000;
  struct timespec ts {
    time_t(host / 1'000'000'000), long(host % 1'000'000'000)
  };
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

void AdvanceClockForTests(uint64_t ms) { testAdvanceMs += ms; }

void ResetClock() {
  fixed = false;
  offsetSeconds = 0;
  testAdvanceMs = 0;
  long ns;
  struct tm lt = LocalClock(ns);
  uint64_t ms = uint64_t(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec) * 1000u + uint64_t(ns / 1000000);
  uint64_t scaled = ms * TicksPerDay;
  PokeDword(0x0040, BiosTicksOffset, uint32_t(scaled / 86400000u));
  PokeByte(0x0040, BiosMidnightOffset, 0);
  tickRemainder = scaled % 86400000u;
  ticksUpdatedMs = MonotonicMs();
}

// 1573040 ticks a day (18.2065 a second), counted on the monotonic clock
// so that they never jump when the host's time is set.
uint32_t BiosTicks() {
  RequirePoweredOn("the BIOS tick count");
  uint64_t now = MonotonicMs();
  uint64_t scaled = (now - ticksUpdatedMs) * TicksPerDay + tickRemainder;
  ticksUpdatedMs = now;
  tickRemainder = scaled % 86400000u;
  uint64_t ticks = uint64_t(PeekDword(0x0040, BiosTicksOffset)) + scaled / 86400000u;
  if (ticks >= TicksPerDay) {
    ticks %= TicksPerDay;
    PokeByte(0x0040, BiosMidnightOffset, 1);
  }
  PokeDword(0x0040, BiosTicksOffset, uint32_t(ticks));
  return uint32_t(ticks);
}

}  // namespace platform
