#include "platform/clock.h"

#include <ctime>

namespace platform {

namespace {
// A fixed clock is kept as its offset from the host's wall clock, so that it
// runs on from the time it was set to.
bool fixed = false;
int64_t offsetSeconds = 0;

struct timespec WallNow() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  ts.tv_sec += fixed ? offsetSeconds : 0;
  return ts;
}

struct tm LocalNow(long& nanoseconds) {
  struct timespec ts = WallNow();
  nanoseconds = ts.tv_nsec;
  time_t t = ts.tv_sec;
  struct tm lt;
  localtime_r(&t, &lt);
  return lt;
}
}  // namespace

DosDate Int21_2A_GetDate() {
  long ns;
  struct tm lt = LocalNow(ns);
  return DosDate{uint16_t(lt.tm_year + 1900), uint8_t(lt.tm_mon + 1), uint8_t(lt.tm_mday), uint8_t(lt.tm_wday)};
}

DosTime Int21_2C_GetTime() {
  long ns;
  struct tm lt = LocalNow(ns);
  return DosTime{uint8_t(lt.tm_hour), uint8_t(lt.tm_min), uint8_t(lt.tm_sec), uint8_t(ns / 10000000)};
}

void SetClock(const DosDate& date, const DosTime& time) {
  struct tm want = {};
  want.tm_year = date.year - 1900;
  want.tm_mon = date.month - 1;
  want.tm_mday = date.day;
  want.tm_hour = time.hour;
  want.tm_min = time.minute;
  want.tm_sec = time.second;
  want.tm_isdst = -1;
  time_t target = mktime(&want);
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  offsetSeconds = int64_t(target) - int64_t(ts.tv_sec);
  fixed = true;
}

void UseHostClock() {
  fixed = false;
  offsetSeconds = 0;
}

uint64_t MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Ticks since midnight: 1573040 a day (18.2065 a second). The count starts
// from the wall clock and then runs on the monotonic clock, so that it never
// jumps when the host's time is set.
uint32_t BiosTicks() {
  constexpr double TicksPerDay = 1573040.0;
  static double startTicks = -1;
  static uint64_t startMs = 0;
  if (startTicks < 0) {
    long ns;
    struct tm lt = LocalNow(ns);
    double seconds = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + ns / 1e9;
    startTicks = seconds * TicksPerDay / 86400.0;
    startMs = MonotonicMs();
  }
  double ticks = startTicks + double(MonotonicMs() - startMs) * TicksPerDay / 86400000.0;
  return uint32_t(static_cast<uint64_t>(ticks) % 1573040u);
}

}  // namespace platform
