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
// Each field's start is written beside it; DoorInit and a power-on give the
// whole state its start at once.

constexpr uint16_t NoComPort = 255;

// Sysop hot keys, indexed by the second code of an extended key. A hot key
// gets that code, so one procedure can serve a row of keys (Alt-F1..F10).
using HotKeyProc = void (*)(uint8_t code);
constexpr int HotKeyCount = 151;

using InactivityHookProc = bool (*)(uint16_t minutesIdle);
using MinuteHookProc = void (*)(uint16_t minutesLeft);
using OutputTapProc = void (*)(char ch);
using SwapExecHookProc = void (*)(const std::string& program, const std::string& parameters);

// Per BBS type: the writer of its exit file and its name (up to 16 characters).
struct SystemTypeEntry {
  void (*ExitWriter)();
  std::string Name;
};

struct DoorState {
  bool RemoteMode = false;
  bool LocalLogon = false;        // remote: the sysop uses the door locally
  bool RemoteMuted = false;       // remote: exchange with the caller suspended
  bool AnsiMode = false;          // remote: caller understands ANSI
  bool AvatarMode = false;        // remote: caller understands AVATAR
  uint16_t ComPort = NoComPort;   // remote: FOSSIL port (0 = COM1), NoComPort = none
  uint8_t ComPortNumber = 0;      // remote: configured port counted from 1, 0 = none
  std::string LocalKeys;          // remote: local keys not yet read
  std::string RemoteKeys;         // remote: caller's keys, translated, not yet read
  bool RemoteExtPending = false;  // remote: next key is the second half of a caller's extended key
  bool LastKeyLocal = false;      // remote: the last key read came from LocalKeys
  std::string StopKeys;           // keys that interrupt a running text output
  std::string PauseKeys;          // remote: keys that pause until the next key
  uint16_t IdleTicks = 0;         // remote: ticks since the last key
  uint16_t IdleCheckedAt = 0;     // remote: IdleTicks at the last inactivity decision
  uint16_t MinuteTicks = 0;       // remote: ticks towards the next minute of the time limit
  uint32_t LastTickSample = 0;    // remote: BIOS tick count at the last accounting
  bool IdleCounting = true;
  bool TimeFrozen = false;
  std::array<HotKeyProc, HotKeyCount> HotKeys{};
  bool HotKeysEnabled = true;  // re-entry guard of the hot-key dispatch
  bool NoStatusLine = false;
  InactivityHookProc InactivityHook = nullptr;  // remote: disconnect after this idle minute?
  MinuteHookProc MinuteHook = nullptr;          // remote: a minute of the limit has passed
  OutputTapProc OutputTap = nullptr;            // remote: sees every character sent to the caller
  SwapExecHookProc SwapExecHook = nullptr;      // runs a program with memory swapped out
  // Directory of the program file with its trailing backslash ("" when the
  // program's path has no backslash).
  std::string ProgramDir;
  // Drive and directory current at start, without and with a trailing backslash.
  std::string StartDir;
  std::string StartDirSlash;
  std::vector<SystemTypeEntry> SystemTypes;  // entry 0: "RA v2.00"
  uint16_t SystemType = 0;                   // index into SystemTypes; 0 = the built-in writer
  uint8_t NodeNumber = 1;
};
extern DoorState Door;

// The fields by their own names, as the library and its programs use them.
inline bool& RemoteMode = Door.RemoteMode;
inline bool& LocalLogon = Door.LocalLogon;
inline bool& RemoteMuted = Door.RemoteMuted;
inline bool& AnsiMode = Door.AnsiMode;
inline bool& AvatarMode = Door.AvatarMode;
inline uint16_t& ComPort = Door.ComPort;
inline uint8_t& ComPortNumber = Door.ComPortNumber;
inline std::string& LocalKeys = Door.LocalKeys;
inline std::string& RemoteKeys = Door.RemoteKeys;
inline bool& RemoteExtPending = Door.RemoteExtPending;
inline bool& LastKeyLocal = Door.LastKeyLocal;
inline std::string& StopKeys = Door.StopKeys;
inline std::string& PauseKeys = Door.PauseKeys;
inline uint16_t& IdleTicks = Door.IdleTicks;
inline uint16_t& IdleCheckedAt = Door.IdleCheckedAt;
inline uint16_t& MinuteTicks = Door.MinuteTicks;
inline uint32_t& LastTickSample = Door.LastTickSample;
inline bool& IdleCounting = Door.IdleCounting;
inline bool& TimeFrozen = Door.TimeFrozen;
inline std::array<HotKeyProc, HotKeyCount>& HotKeys = Door.HotKeys;
inline bool& HotKeysEnabled = Door.HotKeysEnabled;
inline bool& NoStatusLine = Door.NoStatusLine;
inline InactivityHookProc& InactivityHook = Door.InactivityHook;
inline MinuteHookProc& MinuteHook = Door.MinuteHook;
inline OutputTapProc& OutputTap = Door.OutputTap;
inline SwapExecHookProc& SwapExecHook = Door.SwapExecHook;
inline std::string& ProgramDir = Door.ProgramDir;
inline std::string& StartDir = Door.StartDir;
inline std::string& StartDirSlash = Door.StartDirSlash;
inline std::vector<SystemTypeEntry>& SystemTypes = Door.SystemTypes;
inline uint16_t& SystemType = Door.SystemType;
inline uint8_t& NodeNumber = Door.NodeNumber;

// The hot keys DoorInit installs: second code and procedure.
struct HotKeyDefault {
  uint8_t code;
  HotKeyProc proc;
};
extern const std::array<HotKeyDefault, 20> DefaultHotKeys;

// ---- Start-up and exit -----------------------------------------------

// Gives the whole state above its start, installs DoorExit in the exit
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
