/*
 * Checks the texts of DateString and TimeString against a clock set to chosen moments.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/dos/dos_date_time.h"
#include "platform/hardware/clock.h"
#include "strutil/strutil.h"

namespace {

using strutil::DateString;
using strutil::TimeString;

class DateTime : public ::testing::Test {
 protected:
  // The clock set by a test outlives it, so it is handed back to the host's here.
  void TearDown() override { platform::UseHostClock(); }
};

// The size is checked before the characters are read; the cast keeps a negative char out of
// isdigit, where it would be undefined.
bool TwoDigitsAt(const std::string& s, std::size_t at) {
  return s.size() >= at + 2 && std::isdigit(uint8_t(s[at])) && std::isdigit(uint8_t(s[at + 1]));
}

// Only the year's last two digits are shown: 2000 gives "00" and 2107 gives "07".
TEST_F(DateTime, DateIsMonthDayYearWithLeadingZeros) {
  struct Case {
    platform::DosDate date;
    const char* text;
  } cases[] = {
      {{2024, 3, 7, 4}, "03-07-24"},
      {{1996, 12, 31, 2}, "12-31-96"},
      {{2000, 1, 1, 6}, "01-01-00"},
      {{2107, 10, 9, 0}, "10-09-07"},
  };
  for (const Case& c : cases) {
    platform::SetClock(c.date, {12, 0, 0, 0});
    EXPECT_EQ(DateString(), c.text);
  }
}

TEST_F(DateTime, TimeHasTheRequestedParts) {
  // The clock runs on from the time set, so only the hundredths may move.
  platform::SetClock({2024, 3, 7, 4}, {9, 5, 3, 0});
  EXPECT_EQ(TimeString(false, false), "09:05");
  EXPECT_EQ(TimeString(true, false), "09:05:03");
  const std::string full = TimeString(true, true);
  EXPECT_EQ(full.substr(0, 9), "09:05:03.");
  EXPECT_EQ(full.size(), 11u);
  EXPECT_TRUE(TwoDigitsAt(full, 9)) << full;
  // Without seconds the hundredths follow the minutes directly: "09:05." and two digits make 8
  // characters.
  const std::string noSeconds = TimeString(false, true);
  EXPECT_EQ(noSeconds.substr(0, 6), "09:05.");
  EXPECT_EQ(noSeconds.size(), 8u);
  EXPECT_TRUE(TwoDigitsAt(noSeconds, 6)) << noSeconds;

  platform::SetClock({2024, 3, 7, 4}, {23, 0, 0, 0});
  EXPECT_EQ(TimeString(false, false), "23:00");
  platform::SetClock({2024, 3, 7, 4}, {0, 59, 0, 0});
  EXPECT_EQ(TimeString(false, false), "00:59");
}

}  // namespace
