/*
 * Merges the keyboard and the caller's line into one stream of keys and keeps watch over carrier,
 * time and cursor meanwhile. PollLocal and PollRemote fill LocalKeys and RemoteKeys, where an
 * extended key is a 0 followed by its code, and RemoteReadKey empties them. A key poll starts with
 * PeriodicCheck, so lost carrier or used-up time also ends the program while it waits for a key.
 * Port calls do nothing unless RemoteMode is on and ComPort is set.
 */
#include "door/remote_io.h"

#include <algorithm>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/language.h"
#include "door/screen_output.h"
#include "door/status_line.h"
#include "door/system_files.h"
#include "door/system_log.h"
#include "multitask/multitasker.h"
#include "platform/drivers/caller_profile.h"
#include "platform/drivers/fossil.h"
#include "platform/hardware/clock.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "strutil/strutil.h"

namespace door {

namespace {

// The PC timer ticks about 18.2 times a second, and 18.2 * 60 = 1092.
constexpr uint16_t TicksPerMinute = 1092;
// From this size on a poll leaves further keys unread; an extended key adds two bytes, so a buffer
// can end at 251.
constexpr std::size_t KeyBufferLimit = 250;

bool PortUsable() { return RemoteMode && ComPort != NoComPort; }

// Gives the time slice back between two polls.
void IdleBetweenPolls() {
  strutil::DesqviewPause();
  multitask::ReleaseTimeSlice();
}

// Waits for the rest of the caller's Esc sequence, in steps of 10 ms.
bool AwaitRemoteChar(bool withChecks) {
  for (int i = 0; i < EscWaitSteps; ++i) {
    if (withChecks) PeriodicCheck();
    if (RemoteCharWaiting()) return true;
    rt::Delay(10);
  }
  return RemoteCharWaiting();
}

// A pause key: everything waits for the next key of either side.
void Pause() {
  // The wait reads through the same polls, so with PauseKeys still set a second pause key would
  // start a nested pause instead of ending this one. An extended key gives 0 first, and the loop
  // goes on to take its code too.
  std::string saved = PauseKeys;
  PauseKeys.clear();
  while (DoorReadKey() == 0) {}
  PauseKeys = saved;
}

bool IsPauseKey(char c) { return PauseKeys.find(c) != std::string::npos; }

void PollLocal() {
  if (!rt::KeyPressed() || LocalKeys.size() >= KeyBufferLimit) return;
  char ch = rt::ReadKey();
  if (ch != 0) {
    if (IsPauseKey(ch)) Pause();
    else LocalKeys += ch;
    return;
  }
  uint8_t code = uint8_t(rt::ReadKey());
  bool statusKey = code >= 59 && code <= 68;  // F1..F10
  bool passedOn = !statusKey || code == 66 || code == 67;
  if (passedOn) {
    if (code < HotKeyCount && HotKeys[code] && HotKeysEnabled) {
      // Hot keys are off while a handler runs, so a key it reads cannot start a second handler.
      HotKeysEnabled = false;
      std::string savedStopKeys = StopKeys;
      StopKeys.clear();
      HotKeys[code](code);
      StopKeys = savedStopKeys;
      HotKeysEnabled = true;
    } else if (code != 66 && code != 67) {
      LocalKeys += '\0';
      LocalKeys += char(code);
    }
  }
  // The code gives the page plus 10: F1 is 59 - 48 = 11, F10 is 20.
  if (statusKey && !NoStatusLine) ShowStatusPage(uint8_t(code - 48));
}

// The caller's key, translated into the keyboard's codes.
void PollRemote() {
  if (LocalLogon || !RemoteCharWaiting() || RemoteKeys.size() >= KeyBufferLimit) return;
  char ch = char(FossilReadChar());
  auto extended = [](char code) {
    RemoteKeys += '\0';
    RemoteKeys += code;
  };
  switch (uint8_t(ch)) {
    case 0:
      for (int i = 0; i < 255; ++i) {
        if (RemoteCharWaiting()) {
          extended(char(FossilReadChar()));
          return;
        }
      }
      return;
    case 27: {
      // A lone Esc and the start of a cursor key look the same, so the next byte gets about 100 ms
      // before the Esc counts as a key.
      if (!AwaitRemoteChar(false)) {
        RemoteKeys += '\x1b';
        return;
      }
      char second = char(FossilReadChar());
      if (second != '[') {
        RemoteKeys += '\x1b';
        RemoteKeys += second;
        return;
      }
      if (!AwaitRemoteChar(true)) {
        RemoteKeys += "\x1b[";
        return;
      }
      char third = char(FossilReadChar());
      // The two strings match by position: Esc [ A (up) is stored as 0, 'H', and Esc [ K (end) as
      // 0, 'O'.
      static constexpr std::string_view finals = "ABCDHK", codes = "HPMKGO";
      std::size_t at = finals.find(third);
      if (at != std::string_view::npos) {
        extended(codes[at]);
      } else {
        // Other sequences pass as they came: of Esc [ 5 ~ three bytes are stored here, and the ~
        // is an ordinary key of a later poll.
        RemoteKeys += "\x1b[";
        RemoteKeys += third;
      }
      return;
    }
    case 1: extended('s'); return;    // Ctrl-A: Ctrl-Left
    case 3: extended('Q'); return;    // Ctrl-C: PgDn
    case 6: extended('t'); return;    // Ctrl-F: Ctrl-Right
    case 7: extended('S'); return;    // Ctrl-G: Del
    case 18: extended('I'); return;   // Ctrl-R: PgUp
    case 22: extended('R'); return;   // Ctrl-V: Ins
    case 127: extended('S'); return;  // Del
    default:
      if (IsPauseKey(ch)) Pause();
      else RemoteKeys += ch;
      return;
  }
}

void EndAfterInactivity() {
  LogLine("Keyboard inactivity timeout. User disconnected.");
  // The hook's farewell is still on its way; hanging up would drop it.
  WaitOutputDrained();
  SetDtr(false);
  rt::Halt(0);
}

void AccountTicks() {
  uint32_t now = platform::BiosTicks();
  // The first sample only sets the mark, and when the BIOS count restarts at midnight the step
  // back is not charged.
  if (now > LastTickSample && LastTickSample != 0) {
    uint32_t passed = now - LastTickSample;
    if (IdleCounting) IdleTicks = uint16_t(IdleTicks + passed);
    if (!TimeFrozen) MinuteTicks = uint16_t(std::min<uint32_t>(MinuteTicks + passed, 0xFFFF));
  }
  LastTickSample = now;
}

// The minutes are unsigned: one taken from 0 gives 65535, so values above 60000 count as below
// zero.
bool TimeUsedUp() { return TimeLeft() == 0 || TimeLeft() > 60000; }

void RedrawStatusPage() {
  uint8_t page = StatusPage();
  if (!NoStatusLine && page >= 1 && page <= 9) ShowStatusPage(uint8_t(page + 10));
}

std::string Decimal(int n) { return std::to_string(n); }

}  // namespace

// ---- FOSSIL -----------------------------------------------------------

void FossilInit() {
  if (!PortUsable()) return;
  // The line's translation reads AVATAR only for an AVATAR caller, and a
  // caller of plain text is sent no escape sequence when it is set up.
  platform::SetCallerEmulation(AvatarMode ? platform::CallerEmulation::Avatar
                               : AnsiMode ? platform::CallerEmulation::Ansi
                                          : platform::CallerEmulation::Ascii);
  if (platform::Int14_04_Init(ComPort) != platform::FossilSignature) {
    rt::WriteLn("Unable to initialize fossil driver!!");
    rt::Write("\a\a\a");
    rt::Halt(0);
  }
}

void FossilDeinit() {
  if (PortUsable()) platform::Int14_05_Deinit(ComPort);
}

// 0 means neither data nor carrier, so without a port WaitOutputDrained returns at once and
// SendChar transmits nothing.
uint16_t FossilStatus() { return PortUsable() ? platform::Int14_03_Status(ComPort) : 0; }

uint8_t FossilReadChar() { return PortUsable() ? platform::Int14_02_Receive(ComPort) : 0; }

bool RemoteCharWaiting() { return !RemoteMuted && (FossilStatus() & platform::FossilDataReady); }

bool CarrierPresent() { return FossilStatus() & platform::FossilCarrier; }

void WaitOutputDrained() {
  for (;;) {
    uint16_t status = FossilStatus();
    if (!(status & platform::FossilCarrier) || (status & platform::FossilOutputEmpty)) return;
    rt::Delay(5);
  }
}

void PurgeOutput() {
  if (PortUsable()) platform::Int14_09_PurgeOutput(ComPort);
}

void SetDtr(bool on) {
  if (PortUsable()) platform::Int14_06_Dtr(ComPort, on ? 1 : 0);
}

void SendChar(char ch) {
  if (RemoteMuted) return;
  if (OutputTap) OutputTap(ch);
  if (!LocalLogon && ComPort != NoComPort && CarrierPresent()) platform::Int14_01_Transmit(ComPort, uint8_t(ch));
}

void SendString(std::string_view s) {
  for (char c : s) SendChar(c);
}

// ---- Checks -------------------------------------------------------------

void PeriodicCheck() {
  AccountTicks();
  if (!LocalLogon && !CarrierPresent()) {
    LogLine("Carrier lost.");
    rt::Halt(0);
  }
  // After a long gap the minutes are settled one by one: 2500 ticks give two rounds and leave 316.
  // The ticks come off before the hook runs, so a check made inside it does not charge the same
  // minute again.
  while (MinuteTicks >= TicksPerMinute) {
    MinuteTicks -= TicksPerMinute;
    SetTimeLeft(uint16_t(TimeLeft() - 1));
    SetTimeUsed(uint16_t(TimeUsed() + 1));
    if (MinuteHook) MinuteHook(TimeLeft());
    RedrawStatusPage();
    if (TimeUsedUp()) rt::Halt(0);
  }
  DrawStatusClock();
}

void AdjustTime(int minutes) {
  // Time used moves against time left, so their sum stays the same; 0 minutes does nothing.
  int step = minutes < 0 ? -1 : 1;
  for (int i = 0; i != minutes; i += step) {
    SetTimeLeft(uint16_t(TimeLeft() + step));
    SetTimeUsed(uint16_t(TimeUsed() - step));
    PeriodicCheck();
    if (TimeUsedUp()) rt::Halt(0);
  }
}

// ---- Keys -----------------------------------------------------------------

bool RemoteKeyPressed() {
  PeriodicCheck();
  PollLocal();
  PollRemote();
  if (!LocalKeys.empty() || !RemoteKeys.empty()) {
    IdleTicks = 0;
    IdleCheckedAt = 0;
    return true;
  }
  // The hook is asked again only after more than another minute without a key: at the earliest at
  // 1093 ticks with 1, then at 2186 with 2. The cast keeps the distance right when IdleTicks
  // wraps.
  if (uint16_t(IdleTicks - IdleCheckedAt) > TicksPerMinute) {
    IdleCheckedAt = IdleTicks;
    if (InactivityHook && InactivityHook(uint16_t(IdleTicks / TicksPerMinute))) EndAfterInactivity();
  }
  return false;
}

char RemoteReadKey() {
  while (!RemoteKeyPressed()) IdleBetweenPolls();
  std::string* from;
  // After a 0 from the caller the next read must stay with RemoteKeys; otherwise a local key
  // struck in between would be taken for the code. LocalKeys needs no such flag, as it goes first
  // anyway.
  if (RemoteExtPending && !RemoteKeys.empty()) {
    from = &RemoteKeys;
    RemoteExtPending = false;
  } else if (!LocalKeys.empty()) {
    from = &LocalKeys;
    LastKeyLocal = true;
  } else {
    from = &RemoteKeys;
    LastKeyLocal = false;
    RemoteExtPending = RemoteKeys[0] == '\0' && RemoteKeys.size() > 1;
  }
  char key = (*from)[0];
  from->erase(0, 1);
  return key;
}

void SetStopKeys(std::string_view keys) {
  StopKeys = keys;
  // Earlier text leaves the port first, so the purge in WaitStopKey drops only what was sent after
  // this call.
  if (!LocalLogon) WaitOutputDrained();
}

bool StopKeyPressed() {
  if (!StopKeys.empty() && StopKeys[0] == '\0') return true;
  if (StopKeys.empty()) return DoorKeyPressed();
  if (!DoorKeyPressed()) return false;
  char key = DoorReadKey();
  if (key != 0 && StopKeys.find(key) != std::string::npos) {
    (LastKeyLocal ? LocalKeys : RemoteKeys).insert(0, 1, key);
    return true;
  }
  // The code after the 0 goes too, or the next read would take it for a typed character.
  if (key == 0) DoorReadKey();
  return false;
}

char WaitStopKey() {
  while (!StopKeyPressed()) IdleBetweenPolls();
  char key = DoorReadKey();
  if (!LocalLogon) PurgeOutput();
  StopKeys.clear();
  return key;
}

// ---- The caller's screen and cursor --------------------------------------

int CallerRows() {
  uint16_t rows = PortUsable() && !LocalLogon ? platform::FossilCallerProfile().rows : 0;
  return rows >= 2 ? rows : CallerScreenLength();
}

int CallerColumns() {
  uint16_t columns = PortUsable() && !LocalLogon ? platform::FossilCallerProfile().columns : 0;
  return columns >= 1 && columns < 80 ? columns : 80;
}

// A candidate wins only when shorter. From (10,5) to (12,5) the 4 bytes of Esc [2C beat the 7 of
// Esc [5;12H; from (1,5) to (1,6) Esc [6H stays against the equally long Esc [1B.
std::string ShortestAnsiMove(int fromX, int fromY, int x, int y) {
  const std::string csi = "\x1b[";
  std::string best = csi + Decimal(y) + ";" + Decimal(x) + "H";
  auto consider = [&](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  if (x == 1) consider(csi + Decimal(y) + "H");
  if (y == 1) consider(csi + ";" + Decimal(x) + "H");
  if (x == 1 && y == 1) consider(csi + "H");
  if (x == fromX && y != fromY) consider(csi + Decimal(std::abs(y - fromY)) + (y < fromY ? "A" : "B"));
  if (y == fromY && x != fromX) consider(csi + Decimal(std::abs(x - fromX)) + (x < fromX ? "D" : "C"));
  return best;
}

void RemoteGotoXY(int x, int y) {
  if (RemoteMuted) {
    rt::GotoXY(x, y);
    return;
  }
  x = std::min(x, 80);
  y = std::min(y, StatusPage() < 10 ? 23 : 25);
  int cx = rt::WhereX(), cy = rt::WhereY();
  if (cx == x && cy == y) return;
  if (AvatarMode || AnsiMode) {
    // The caller's terminal counts from the screen's corner, not the window's.
    int left = rt::WindowLeft() - 1, top = rt::WindowTop() - 1;
    // A step to a neighbouring cell takes two bytes, other moves four, with the row before the
    // column.
    if (AvatarMode) {
      if (x == cx && y == cy + 1) SendString("\x16\x04");
      else if (x == cx && y == cy - 1) SendString("\x16\x03");
      else if (y == cy && x == cx + 1) SendString("\x16\x06");
      else if (y == cy && x == cx - 1) SendString("\x16\x05");
      else SendString(std::string{'\x16', '\x08', char(top + y), char(left + x)});
    } else {
      SendString(ShortestAnsiMove(left + cx, top + cy, left + x, top + y));
    }
    // SendString goes past the console, so the local cursor has to be moved separately.
    rt::GotoXY(x, y);
    return;
  }
  // A plain terminal can only be walked there.
  while (cy < y) {
    // From (10,5) to (3,7) two line ends lead to (1,7) and two spaces to (3,7). The spaces wipe
    // what they cross, and a row further up is not reached: only the column changes then.
    rt::Write("\r\n");
    ++cy;
    cx = 1;
  }
  for (; cx < x; ++cx) rt::Write(' ');
  for (; cx > x; --cx) rt::Write('\b');
}

// ---- Exit ---------------------------------------------------------------

void RemoteExitSteps() {
  uint8_t page = StatusPage();
  ShowStatusPage(10);
  // Puts the former page number back before the drop file is written below.
  SetStatusPage(page);
  if (rt::ErrorAddress != 0) {
    LogLine("Runtime error " + Decimal(rt::ErrorNumber) + " at " + rt::AddressText(rt::ErrorAddress) +
            " within door, back to the BBS.");
  }
  if (CarrierPresent()) WaitOutputDrained();
  if (!LocalLogon) FossilDeinit();
  CloseLanguageFile();
  // Type 0, a type past the table and one without a writer of its own fall back to WriteDropFile.
  if (SystemType > 0 && SystemType < SystemTypes.size() && SystemTypes[SystemType].ExitWriter)
    SystemTypes[SystemType].ExitWriter();
  else WriteDropFile();
  StopScreenOutput();
  DeleteActivityFile();
}

}  // namespace door
