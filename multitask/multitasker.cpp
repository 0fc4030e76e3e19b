/*
 * Asks the environment a series of software interrupt questions, keeps the first match in
 * MultitaskerKind, and later picks the call that yields the processor by that value.
 * DetectMultitasker has to run before ReleaseTimeSlice for the answer to count; until then the
 * kind is plain DOS and waiting uses the DOS idle interrupt.
 */
#include "multitask/multitasker.h"

#include "platform/dos/dos_idle.h"
#include "platform/dos/dos_version.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/interrupts.h"
#include "platform/machine.h"
#include "platform/profile.h"

namespace multitask {

uint16_t MultitaskerKind = KindPlainDos;

namespace {
const bool kindReset = platform::ResetAtPowerOn("multitask/multitasker", [] { MultitaskerKind = KindPlainDos; });
}  // namespace

namespace {
uint8_t Low(uint16_t ax) { return uint8_t(ax & 0xFF); }

bool IsDesqview226() {
  uint16_t bx = 0;
  const uint16_t ax = platform::Int21_2B01(0x4445, 0x5351, bx);  // CX='DE', DX='SQ'
  // AL = 0xFF means DOS refused the impossible date, so nobody claimed the call. BX carries major
  // and minor version in its two bytes: 0x021A is 2 and 26.
  return Low(ax) != 0xFF && bx >= 0x021A;
}

bool HasTopViewInterface() {
  uint16_t bx = 0;
  platform::Int15_1022(bx);
  return bx != 0;
}

bool IsWindowsRealOrStandard() { return Low(platform::Int2F_4680()) != 0x80; }

bool AnswersF400() { return Low(platform::Int21_F400()) == 1; }

bool IsWindowsEnhanced() {
  const uint8_t al = Low(platform::Int2F_1600());
  // 0x01 and 0xFF are left to IsWindows386, which makes the same call; AL = 3 passes here.
  return al != 0x00 && al != 0x01 && al != 0x80 && al != 0xFF;
}

bool IsWindows386() {
  const uint8_t al = Low(platform::Int2F_1600());
  return al == 0x01 || al == 0xFF;
}

bool HasTaskSwitcher() {
  uint16_t bx = 0, es = 0, di = 0;
  platform::Int2F_4B02(bx, es, di);
  // ES:DI is the switcher's entry point; 0:0 means none is loaded.
  return es != 0 || di != 0;
}

bool IsOs2() {
  const uint8_t major = platform::Int21_30_Version().major;
  // OS/2 1.x reports itself as DOS 10, 2.x as DOS 20.
  return major == 10 || major == 20;
}

// The order decides for environments that pass several tests.
struct Test {
  bool (*passes)();
  uint16_t kind;
};
constexpr Test DetectionOrder[] = {
    // clang-format off
    {IsDesqview226, KindDesqview},         {HasTopViewInterface, KindTopView},
    {IsWindowsRealOrStandard, KindWindowsRealOrStandard},
    {AnswersF400, KindF400Host},           {IsWindowsEnhanced, KindWindowsEnhanced},
    {IsWindows386, KindWindows386},        {HasTaskSwitcher, KindTaskSwitcher},
    {IsOs2, KindOs2},
};
// clang-format on
}  // namespace

void DetectMultitasker() {
  // Without this, a repeated detection that finds nothing would keep the earlier kind.
  MultitaskerKind = KindPlainDos;
  for (const Test& test : DetectionOrder) {
    if (test.passes()) {
      MultitaskerKind = test.kind;
      return;
    }
  }
}

void ReleaseTimeSlice() {
  switch (MultitaskerKind) {
    case KindPlainDos:
    case KindOs2:
    case KindTaskSwitcher: platform::Int28_Idle(); break;
    case KindDesqview: platform::Int15_1000(); break;
    case KindTopView:
      platform::Int15_101A();  // onto the environment's stack
      platform::Int15_1000();
      platform::Int15_1025();  // and back
      break;
    case KindF400Host: platform::IntF4(); break;
    case KindWindowsEnhanced:
    case KindWindows386:
    case KindWindowsRealOrStandard: platform::Int2F_1680(); break;
    default: break;  // an unknown kind has no release call
  }
}

}  // namespace multitask
