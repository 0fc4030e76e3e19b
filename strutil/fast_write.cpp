/*
 * Puts text straight into the text-mode buffer at the segment VideoSegment names at the time of
 * the call, bypassing the console's output.
 */
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/video.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "strutil/strutil.h"

namespace strutil {

uint16_t VideoSegment = 0xB800;

namespace {
const bool videoSegmentReset = platform::ResetAtPowerOn("strutil/fast_write", [] { VideoSegment = 0xB800; });
}  // namespace

uint8_t* VideoMemory() { return platform::VideoBufferAt(VideoSegment); }

void FastWrite(uint8_t x, uint8_t y, std::string_view s) {
  s = s.substr(0, platform::ScreenCols);
  // Checked before the column, so a bad row is an error even when there is nothing to write.
  if (y >= platform::ScreenRows) rt::RunError(255);
  // From column 80 on there is nothing to write to.
  if (x >= platform::ScreenCols) return;
  // From column 75 only 5 characters remain; the text never wraps.
  s = s.substr(0, std::size_t(platform::ScreenCols - x));
  uint8_t* memory = VideoMemory();
  if (!memory) return;
  uint8_t* cell = memory + y * platform::ScreenCols * 2 + x * 2;
  for (char ch : s) {
    *cell++ = uint8_t(ch);
    *cell++ = rt::TextAttr;
  }
  if (memory == platform::TextMemory) platform::VideoChanged();
}

}  // namespace strutil
