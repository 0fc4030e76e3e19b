// The environment the virtual PC runs under -- plain DOS on the host, a DOS
// multitasker in tests -- and the interrupt calls through which a program
// finds out which one it is and gives its time slice back.
#pragma once
#include <cstdint>

namespace platform {

// What each probe answers. Plain DOS answers none of them.
struct EnvironmentProfile {
  // Interrupt 21h AX=2B01h with the DESQview signature: DESQview answers
  // (AL is not FFh) with its version in BX (BH major, BL minor).
  bool desqview = false;
  uint16_t desqviewVersion = 0;
  // Returned in ES by interrupt 10h AH=FEh under DESQview; 0 keeps the
  // segment the program passed in.
  uint16_t desqviewShadowSegment = 0;
  // Interrupt 15h AX=1022h: the TopView interface version in BX, 0 for none.
  uint16_t topViewVersion = 0;
  // OS/2's DOS box: DOS there reports version 10.x or 20.x (major 10 or
  // 20); 0 for every other host, which leaves the machine's own version.
  uint8_t os2DosMajor = 0;
  // Interrupt 21h AX=F400h answers AL=1.
  bool answersF400 = false;
  // Interrupt 2Fh AX=1600h: AL and AH afterwards. 0 or 80h: no Windows in
  // enhanced mode; 01h or FFh: Windows/386 2.x; otherwise the major version.
  uint8_t windows1600Al = 0x00, windows1600Ah = 0x16;
  // Interrupt 2Fh AX=4680h: Windows in real or standard mode clears AL.
  bool windowsRealOrStandard = false;
  // Interrupt 2Fh AX=4B02h: a DOS task switcher returns its entry in ES:DI.
  bool taskSwitcher = false;
};

// The environments a test may choose.
EnvironmentProfile ProfilePlainDos();
// version 0x021A is DESQview 2.26 (BL counts hundredths in decimal).
EnvironmentProfile ProfileDesqview(uint16_t version = 0x023C, uint16_t shadowSegment = 0x9C00);
EnvironmentProfile ProfileTopView();
EnvironmentProfile ProfileWindowsRealOrStandard();
EnvironmentProfile ProfileWindowsEnhanced(uint8_t major = 3, uint8_t minor = 10);
EnvironmentProfile ProfileWindows386(uint8_t al = 0xFF);
EnvironmentProfile ProfileF400Host();
EnvironmentProfile ProfileTaskSwitcher();
EnvironmentProfile ProfileOs2(uint8_t major = 20);

// Installs a profile (a fresh, blank shadow buffer with it). The program
// starts under ProfilePlainDos(). An OS/2 profile makes DOS (interrupt 21h
// function 30h, platform/profile.h) report its version until another
// profile takes its place.
void SetEnvironmentProfile(const EnvironmentProfile& profile);
const EnvironmentProfile& CurrentEnvironmentProfile();

// ---- Probes: they answer from the profile and are not recorded. --------

// Interrupt 21h AX=2B01h (DOS: set date), CX and DX as given. Returns AX:
// DOS refuses the impossible date with AL=FFh; DESQview, asked with
// CX=4445h DX=5351h, returns AL=0 and its version in BX.
uint16_t Int21_2B01(uint16_t cx, uint16_t dx, uint16_t& bx);
// Interrupt 15h AX=1022h: BX comes back as the TopView interface version,
// unchanged without one.
void Int15_1022(uint16_t& bx);
// Interrupt 21h AX=F400h: returns AX (AL=0 from DOS, 1 from a host that knows it).
uint16_t Int21_F400();
// Interrupt 2Fh AX=1600h: returns AX (see windows1600Al).
uint16_t Int2F_1600();
// Interrupt 2Fh AX=4680h: returns AX; AL stays 80h unless Windows runs in
// real or standard mode.
uint16_t Int2F_4680();
// Interrupt 2Fh AX=4B02h: BX, ES and DI in and out; a task switcher
// returns a non-null ES:DI.
void Int2F_4B02(uint16_t& bx, uint16_t& es, uint16_t& di);
// Interrupt 10h AH=FEh, ES:DI the video buffer: DESQview returns the shadow
// buffer in ES:DI; the BIOS leaves both alone.
void Int10_FE(uint16_t& es, uint16_t& di);

// The 4000 bytes of text memory behind a segment: B800h and B000h are the
// screen, the DESQview shadow segment its own buffer; null for any other.
uint8_t* VideoBufferAt(uint16_t segment);

// ---- Releases: each is recorded (NoteInterrupt). ----------------------
// Those that give up the time slice present the screen and block until host
// input arrives or IdleTimeoutMs pass, as interrupt 28h does.

void Int15_1000();  // give up the time slice (TopView interface, DESQview)
void Int15_101A();  // switch to the environment's stack
void Int15_1025();  // switch back to the program's stack
void IntF4();       // the release of hosts that answer function F400h
// Interrupt 2Fh AX=1680h: release the virtual machine's time slice. Returns
// AX: AL=0 where it is supported, 80h otherwise.
uint16_t Int2F_1680();

}  // namespace platform
