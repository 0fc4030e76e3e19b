// The door library's base: its state, its start-up and exit, and the console
// primitives through which the library (and LineInput) talk to the user.
//
// Usage:
//   door::DoorInit();          // once at start-up, after the string utilities
//   door::ProgramDir           // "C:\QUARX\" for a program C:\QUARX\PIVARA.EXE
//   ... the program runs; DoorExit runs in the exit chain at the end and
//   ... returns to StartDir.
//
// While RemoteMode is off (nothing in this program switches it on) the
// primitives are the plain console operations: keys from the local keyboard,
// output to the local screen. The remote forms (merged keys of caller and
// keyboard, cursor sequences for the caller) join at the marked places.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace door {

// ---- Library state ---------------------------------------------------
// Fields marked "remote" are only read by the remote half of the library.

extern bool RemoteMode;
extern bool LocalLogon;        // remote: the sysop uses the door locally
extern bool RemoteMuted;       // remote: exchange with the caller suspended
extern bool AnsiMode;          // remote: caller understands ANSI
extern bool AvatarMode;        // remote: caller understands AVATAR
constexpr uint16_t NoComPort = 255;
extern uint16_t ComPort;       // remote: FOSSIL port (0 = COM1), NoComPort = none
extern uint8_t ComPortNumber;  // remote: configured port counted from 1, 0 = none
extern std::string LocalKeys;   // remote: local keys not yet read
extern std::string RemoteKeys;  // remote: caller's keys, translated, not yet read
extern bool RemoteExtPending;   // remote: next key is the second half of a caller's extended key
extern bool LastKeyLocal;       // remote: the last key read came from LocalKeys
extern std::string StopKeys;    // keys that interrupt a running text output
extern std::string PauseKeys;   // remote: keys that pause until the next key
extern uint16_t IdleTicks;      // remote: ticks since the last key
extern uint16_t IdleCheckedAt;  // remote: IdleTicks at the last inactivity decision
extern uint16_t MinuteTicks;    // remote: ticks towards the next minute of the time limit
extern uint32_t LastTickSample; // remote: BIOS tick count at the last accounting
extern bool IdleCounting;
extern bool TimeFrozen;

// Sysop hot keys, indexed by the second code of an extended key. A hot key
// gets that code, so one procedure can serve a row of keys (Alt-F1..F10).
using HotKeyProc = void (*)(uint8_t code);
constexpr int HotKeyCount = 151;
extern std::array<HotKeyProc, HotKeyCount> HotKeys;
extern bool HotKeysEnabled;  // re-entry guard of the hot-key dispatch
extern bool NoStatusLine;

using InactivityHookProc = bool (*)(uint16_t minutesIdle);
using MinuteHookProc = void (*)(uint16_t minutesLeft);
using OutputTapProc = void (*)(char ch);
using SwapExecHookProc = void (*)(const std::string& program, const std::string& parameters);
extern InactivityHookProc InactivityHook;  // remote: disconnect after this idle minute?
extern MinuteHookProc MinuteHook;          // remote: a minute of the limit has passed
extern OutputTapProc OutputTap;            // remote: sees every character sent to the caller
extern SwapExecHookProc SwapExecHook;      // runs a program with memory swapped out

// Directory of the program file with its trailing backslash ("" when the
// program's path has no backslash).
extern std::string ProgramDir;
// Drive and directory current at start, without and with a trailing backslash.
extern std::string StartDir;
extern std::string StartDirSlash;

// Per BBS type: the writer of its exit file and its name (up to 16 characters).
struct SystemTypeEntry {
  void (*ExitWriter)();
  std::string Name;
};
extern std::vector<SystemTypeEntry> SystemTypes;  // entry 0: "RA v2.00"
extern uint16_t SystemType;  // index into SystemTypes; 0 = the built-in writer
extern uint8_t NodeNumber;

// The hot keys DoorInit installs: second code and procedure.
struct HotKeyDefault {
  uint8_t code;
  HotKeyProc proc;
};
extern const std::array<HotKeyDefault, 20> DefaultHotKeys;

// ---- Start-up and exit -----------------------------------------------

// Sets the whole state above to its start, installs DoorExit in the exit
// chain (the handler found there runs after it) and computes ProgramDir,
// StartDir and StartDirSlash.
void DoorInit();
// The exit procedure: speaker off, back to StartDir. A failing change of
// directory is the run time's I/O error (the DOS error number).
void DoorExit();

// ---- Console primitives ----------------------------------------------

bool DoorKeyPressed();  // a key is waiting; does not take it
// One code per call; an extended key is 0, then its second code. Blocks
// until a key comes; DoorWaitKey is the form that gives up the time slice.
char DoorReadKey();
// The key-wait pattern: detect the multitasker, give the time slice back
// until a key is waiting, then DoorReadKey.
char DoorWaitKey();
int DoorWhereX();  // cursor column in the current window
int DoorWhereY();
void DoorGotoXY(int x, int y);
// The character count times; with AvatarMode and count >= 3 one AVATAR
// repeat sequence (25, ch, count) instead.
void WriteRepeated(char ch, uint8_t count);
void DoorClearScreen();
// Waits for a key that occurs in keys and returns it. An extended key counts
// as 0: with 0 in keys it is returned as 0 and its second code stays for the
// next read; otherwise it is dropped whole, so its second code is never
// taken for a letter.
char WaitForKeyIn(std::string_view keys);
// Drops every key that is waiting.
void FlushKeys();

}  // namespace door
