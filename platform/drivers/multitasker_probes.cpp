/*
 * Answers the interrupt calls by which a program detects a DOS multitasker, all from one installed
 * profile. The Profile functions only build values; SetEnvironmentProfile copies one into the
 * shared state, and the probes read it from there. The release calls record their interrupt, and
 * those that give up the time slice then sleep until host input or a timeout. OS/2 has no probe of
 * its own: it shows through the DOS version.
 */
#include "platform/drivers/multitasker_probes.h"

#include <cstring>

#include "platform/dos/dos_idle.h"
#include "platform/dos/dos_version.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/video.h"
#include "platform/profile.h"

namespace platform {

namespace {
EnvironmentProfile profile;
uint8_t shadowBuffer[TextMemorySize];

// Segment:offset a task switcher hands out for its entry point.
constexpr uint16_t SwitcherEntrySegment = 0x0C40, SwitcherEntryOffset = 0x0120;

// What the environment does while it has taken the processor away: on the
// host nothing else runs, so the program sleeps until input arrives.
void SuspendUntilInput() { IdleUntilInput(IdleTimeoutMs); }

uint16_t Ax(uint8_t ah, uint8_t al) { return uint16_t(ah << 8 | al); }
}  // namespace

EnvironmentProfile ProfilePlainDos() { return {}; }

EnvironmentProfile ProfileDesqview(uint16_t version, uint16_t shadowSegment) {
  EnvironmentProfile p;
  p.desqview = true;
  p.desqviewVersion = version;
  p.desqviewShadowSegment = shadowSegment;
  p.topViewVersion = version;  // DESQview offers the TopView interface as well
  return p;
}

EnvironmentProfile ProfileTopView() {
  EnvironmentProfile p;
  p.topViewVersion = 0x0100;
  return p;
}

EnvironmentProfile ProfileWindowsRealOrStandard() {
  EnvironmentProfile p;
  p.windowsRealOrStandard = true;
  return p;
}

EnvironmentProfile ProfileWindowsEnhanced(uint8_t major, uint8_t minor) {
  EnvironmentProfile p;
  p.windows1600Al = major;
  p.windows1600Ah = minor;
  return p;
}

EnvironmentProfile ProfileWindows386(uint8_t al) {
  EnvironmentProfile p;
  p.windows1600Al = al;
  return p;
}

EnvironmentProfile ProfileF400Host() {
  EnvironmentProfile p;
  p.answersF400 = true;
  return p;
}

EnvironmentProfile ProfileTaskSwitcher() {
  EnvironmentProfile p;
  p.taskSwitcher = true;
  return p;
}

EnvironmentProfile ProfileOs2(uint8_t major) {
  EnvironmentProfile p;
  p.os2DosMajor = major;
  return p;
}

void SetEnvironmentProfile(const EnvironmentProfile& p) {
  // The machine's own version comes back when the DOS box goes.
  static DosVersion beforeOs2{0, 0};
  // Saved only on the way into OS/2, so going from one OS/2 profile to another keeps the machine's
  // version: 5.0, then major 20, then major 10, then plain DOS gives 5.0 back. It has to run
  // before SetDosVersion changes the version and before profile is replaced below.
  if (p.os2DosMajor && !profile.os2DosMajor) beforeOs2 = Int21_30_Version();
  if (p.os2DosMajor) SetDosVersion(DosVersion{p.os2DosMajor, 0});
  if (!p.os2DosMajor && profile.os2DosMajor) SetDosVersion(beforeOs2);
  profile = p;
  std::memset(shadowBuffer, 0, sizeof shadowBuffer);
}

const EnvironmentProfile& CurrentEnvironmentProfile() { return profile; }

uint16_t Int21_2B01(uint16_t cx, uint16_t dx, uint16_t& bx) {
  if (profile.desqview && cx == 0x4445 && dx == 0x5351) {
    bx = profile.desqviewVersion;
    return Ax(0x2B, 0x00);
  }
  // Setting the clock is no service of ours: every date counts as impossible.
  return Ax(0x2B, 0xFF);
}

void Int15_1022(uint16_t& bx) {
  if (profile.topViewVersion != 0) bx = profile.topViewVersion;
}

uint16_t Int21_F400() { return Ax(0xF4, profile.answersF400 ? 0x01 : 0x00); }

// ProfileWindowsEnhanced(3, 10) gives 0A03h, major version in AL and minor in AH; the default
// profile gives 1600h, the AX the program passed in.
uint16_t Int2F_1600() { return Ax(profile.windows1600Ah, profile.windows1600Al); }

uint16_t Int2F_4680() { return profile.windowsRealOrStandard ? 0x0000 : 0x4680; }

void Int2F_4B02(uint16_t& bx, uint16_t& es, uint16_t& di) {
  if (!profile.taskSwitcher) return;
  bx = 0;
  es = SwitcherEntrySegment;
  di = SwitcherEntryOffset;
}

void Int10_FE(uint16_t& es, uint16_t& di) {
  if (!profile.desqview || profile.desqviewShadowSegment == 0) return;
  es = profile.desqviewShadowSegment;
  di = 0;
}

uint8_t* VideoBufferAt(uint16_t segment) {
  if (segment == 0xB800 || segment == 0xB000) return TextMemory;
  // The zero test keeps segment 0 from matching a DESQview profile that has no shadow segment.
  if (profile.desqview && profile.desqviewShadowSegment != 0 && segment == profile.desqviewShadowSegment)
    return shadowBuffer;
  return nullptr;
}

void Int15_1000() {
  // Noted before the sleep, so the call is already on record while the program is blocked.
  NoteInterrupt(0x15, 0x1000);
  SuspendUntilInput();
}

void Int15_101A() { NoteInterrupt(0x15, 0x101A); }
void Int15_1025() { NoteInterrupt(0x15, 0x1025); }

void IntF4() {
  NoteInterrupt(0xF4, 0);
  SuspendUntilInput();
}

uint16_t Int2F_1680() {
  NoteInterrupt(0x2F, 0x1680);
  SuspendUntilInput();
  // FFh and 01h count as support, so Windows/386 passes. OS/2 leaves this AL at 0 and is
  // recognised below by a DOS major version of 10 or more. An unsupported call has slept all the
  // same and gets its AX back as 1680h.
  const bool supported = profile.windows1600Al != 0x00 && profile.windows1600Al != 0x80;
  return supported || profile.windowsRealOrStandard || Int21_30_Version().major >= 10 ? 0x1600 : 0x1680;
}

}  // namespace platform
