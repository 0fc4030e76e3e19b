#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/video.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "strutil/strutil.h"

namespace strutil {

bool DesqviewPresent = false;
uint16_t DesqviewVersion = 0;

namespace {
const bool desqviewReset = platform::ResetAtPowerOn("strutil/startup", [] {
  DesqviewPresent = false;
  DesqviewVersion = 0;
});
}  // namespace

void StrUtilInit() {
  rt::DirectVideo = false;  // all ordinary output through the video BIOS
  VideoSegment = platform::BiosVideoMode() == 7 ? 0xB000 : 0xB800;

  uint16_t bx = 0;
  const uint16_t ax = platform::Int21_2B01(0x4445, 0x5351, bx);  // CX='DE', DX='SQ'
  if ((ax & 0xFF) == 0xFF) {
    DesqviewPresent = false;
    DesqviewVersion = 0;
    return;
  }
  DesqviewPresent = true;
  DesqviewVersion = bx;
  // DESQview tells where the program's screen really lives.
  uint16_t es = VideoSegment, di = 0;
  platform::Int10_FE(es, di);
  VideoSegment = es;
}

void DesqviewPause() {
  if (DesqviewPresent) platform::Int15_1000();
}

}  // namespace strutil
