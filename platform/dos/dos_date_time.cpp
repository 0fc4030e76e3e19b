/*
 * Converts between struct tm, with years from 1900 and months from 0, and DOS's full years and
 * months from 1.
 */
#include "platform/dos/dos_date_time.h"

#include <ctime>

#include "platform/hardware/clock.h"

namespace platform {

DosDate Int21_2A_GetDate() {
  long ns;
  struct tm lt = LocalClock(ns);
  return DosDate{uint16_t(lt.tm_year + 1900), uint8_t(lt.tm_mon + 1), uint8_t(lt.tm_mday), uint8_t(lt.tm_wday)};
}

DosTime Int21_2C_GetTime() {
  long ns;
  struct tm lt = LocalClock(ns);
  // Nanoseconds to hundredths, rounded down: 987654321 gives 98.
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
  // Lets mktime decide whether daylight saving applies on that date.
  want.tm_isdst = -1;
  SetClockTo(mktime(&want));
}

}  // namespace platform
