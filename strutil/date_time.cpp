/*
 * Turns one reading of the DOS clock into text of fixed width, so the parts of a result belong to
 * the same moment.
 */
#include "platform/dos/dos_date_time.h"
#include "platform/hardware/clock.h"
#include "strutil/strutil.h"

namespace strutil {

namespace {
// The remainder keeps the result at two characters: 1994 gives "94", 2003 gives "03", and 0 gives
// "00".
std::string TwoDigits(unsigned n) { return PadLeftWith(NumToStr(int32_t(n % 100)), 2, '0'); }
}  // namespace

std::string DateString() {
  const platform::DosDate d = platform::Int21_2A_GetDate();
  return TwoDigits(d.month) + "-" + TwoDigits(d.day) + "-" + TwoDigits(d.year % 100);
}

std::string TimeString(bool withSeconds, bool withHundredths) {
  const platform::DosTime t = platform::Int21_2C_GetTime();
  std::string out = TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
  if (withSeconds) out += ":" + TwoDigits(t.second);
  if (withHundredths) out += "." + TwoDigits(t.hundredths);
  return out;
}

}  // namespace strutil
