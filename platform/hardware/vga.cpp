#include "platform/hardware/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/video.h"

namespace platform {

uint8_t GraphicsMemory[GraphicsMemorySize];

namespace {

DacColour dac[256];
int dacIndex = 0;      // entry the next 3C9h write goes to
int dacComponent = 0;  // 0 red, 1 green, 2 blue

// The 256-colour default of mode 13h: the 16 text colours, a grey ramp,
// 216 colours of a hue wheel in three saturations and three brightnesses,
// and black at the end.
void LoadDefaultDac() {
  static constexpr DacColour TextColours[16] = {
      // clang-format off
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  // clang-format on
  for (int i = 0; i < 16; ++i) dac[i] = TextColours[i];
  for (int i = 0; i < 16; ++i) {
    uint8_t v = uint8_t(i * 63 / 15);
    dac[16 + i] = {v, v, v};
  }
  // Hue h of 24 runs blue, magenta, red, yellow, green, cyan and back; the
  // weight of each component goes 0..4 along the wheel.
  auto weight = [](int h, int offset) {
    int p = (h + offset) % 24;
    if (p < 4) return p;
    if (p < 12) return 4;
    if (p < 16) return 16 - p;
    return 0;
  };
  static constexpr int Bright[3] = {63, 28, 16};
  static constexpr int SaturationFloor[3] = {0, 2, 3};  // weakest component, fifths of the brightness
  int n = 32;
  for (int b = 0; b < 3; ++b) {
    for (int s = 0; s < 3; ++s) {
      for (int h = 0; h < 24; ++h) {
        auto level = [&](int w) {
          int floor = Bright[b] * SaturationFloor[s] / 5;
          return uint8_t(floor + (Bright[b] - floor) * w / 4);
        };
        dac[n++] = {level(weight(h, 20)), level(weight(h, 12)), level(weight(h, 4))};
      }
    }
  }
  for (; n < 256; ++n) dac[n] = {0, 0, 0};
}

// ---- the retrace clock -------------------------------------------------

// The retrace itself is short: two scan lines of the 31.5 kHz line rate.
constexpr int64_t RetraceNs = 63'600;

bool paced = true;
int64_t pacedStartNs = -1;  // host time of retrace 0
int64_t unpacedNowNs = 0;   // the unpaced clock's own time
// Paced, one wake every retracesPerWake retraces: between them the
// program's time runs on ahead of the host's instead of sleeping.
int retracesPerWake = 1;
int64_t aheadNs = 0;
uint64_t sleeps = 0;
uint64_t lastShownRetrace = UINT64_MAX;
int64_t lastPresentCostNs = 0;

int64_t Now() {
  if (!paced) return unpacedNowNs;
  if (pacedStartNs < 0) pacedStartNs = MonotonicNs();
  return std::max(MonotonicNs() - pacedStartNs, aheadNs);
}

// Start of retrace k, exact in whole nanoseconds from the clock's start.
int64_t RetraceStart(uint64_t k) { return int64_t(k * 1'000'000'000ull / RetraceHz); }

// The last retrace that started at or before t.
uint64_t RetraceAt(int64_t t) {
  uint64_t k = uint64_t(t) * RetraceHz / 1'000'000'000ull;
  while (RetraceStart(k + 1) <= t) ++k;
  while (k > 0 && RetraceStart(k) > t) --k;
  return k;
}

bool InRetrace(int64_t t) { return t < RetraceStart(RetraceAt(t)) + RetraceNs; }

void SleepUntil(int64_t t) {
  if (!paced) {
    unpacedNowNs = t;
    return;
  }
  // Only the start of every retracesPerWake-th retrace is slept to; the
  // waits in between take no time, so the frames between two wakes are
  // drawn one after the other (each still in its own retrace, with its
  // own palette).
  uint64_t k = RetraceAt(t);
  if (retracesPerWake > 1 && (t != RetraceStart(k) || k % uint64_t(retracesPerWake) != 0)) {
    aheadNs = std::max(aheadNs, t);
    return;
  }
  ++sleeps;
  SleepUntilMonotonicNs(pacedStartNs + t);
}

// The monitor shows the picture once per retrace, when the program first
// waits in it -- by then the frame's drawing is done. A picture that could
// not be shown before the next retrace starts is left out, so that a slow
// presenter costs pictures, not speed.
void ShowFrame() {
  if (!paced) return;
  int64_t now = Now();
  uint64_t k = RetraceAt(now);
  if (k == lastShownRetrace) return;
  lastShownRetrace = k;
  if (now + lastPresentCostNs >= RetraceStart(k + 1)) {
    lastPresentCostNs /= 2;  // try again soon: the cost may have been a one-off
    return;
  }
  PresentNow();
  lastPresentCostNs = Now() - now;
}

void OnModeSet(uint8_t mode) {
  dacIndex = 0;
  dacComponent = 0;
  LoadDefaultDac();
  if (mode == 0x13) std::memset(GraphicsMemory, 0, sizeof GraphicsMemory);
  // The display follows the mode at once: the presenter takes the screen
  // for the picture, or gives it back to text.
  PresentNow();
}

const bool installed = (ModeSetHook = OnModeSet, LoadDefaultDac(), true);

}  // namespace

DacColour DacEntry(int index) { return dac[index & 0xFF]; }

uint32_t DacEntryRgb(int index) {
  DacColour c = DacEntry(index);
  return uint32_t(DacTo8Bit(c.red)) << 16 | uint32_t(DacTo8Bit(c.green)) << 8 | DacTo8Bit(c.blue);
}

void OutPort(uint16_t port, uint8_t value) {
  switch (port) {
    case PortDacWriteIndex:
      dacIndex = value;
      dacComponent = 0;
      break;
    case PortDacData: {
      uint8_t v = value & 0x3F;
      DacColour& c = dac[dacIndex];
      (dacComponent == 0 ? c.red : dacComponent == 1 ? c.green : c.blue) = v;
      if (++dacComponent == 3) {
        dacComponent = 0;
        dacIndex = (dacIndex + 1) & 0xFF;
      }
      break;
    }
    default: break;
  }
}

uint8_t InPort(uint16_t port) {
  if (port == PortInputStatus) return InRetrace(Now()) ? StatusVerticalRetrace : 0;
  return 0xFF;
}

void WaitWhileRetrace() {
  ShowFrame();
  int64_t now = Now();
  if (InRetrace(now)) SleepUntil(RetraceStart(RetraceAt(now)) + RetraceNs);
}

void WaitForRetrace() {
  ShowFrame();
  int64_t now = Now();
  if (!InRetrace(now)) SleepUntil(RetraceStart(RetraceAt(now) + 1));
}

void SetRetracePacing(bool on) {
  paced = on;
  pacedStartNs = -1;
  unpacedNowNs = 0;
  aheadNs = 0;
  sleeps = 0;
  lastShownRetrace = UINT64_MAX;
  lastPresentCostNs = 0;
}

bool RetracePaced() { return paced; }

void SetRetracesPerWake(int n) { retracesPerWake = std::max(n, 1); }

uint64_t RetraceSleeps() { return sleeps; }

uint64_t RetraceCount() { return RetraceAt(Now()) + 1; }

const uint8_t* CharacterGlyph(uint8_t code) {
  static constexpr uint8_t Empty[8] = {};
  return code < CharacterTableCodes ? &CharacterTable[code * 8] : Empty;
}

void ResetVga() {
  (void)installed;
  std::memset(GraphicsMemory, 0, sizeof GraphicsMemory);
  LoadDefaultDac();
  dacIndex = 0;
  dacComponent = 0;
  retracesPerWake = 1;
  SetRetracePacing(true);
}

}  // namespace platform
