#include "door/sysop_keys.h"

#include <memory>
#include <random>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/language.h"
#include "door/line_input.h"
#include "door/remote_io.h"
#include "door/status_line.h"
#include "door/system_files.h"
#include "door/system_log.h"
#include "door/text_display.h"
#include "multitask/multitasker.h"
#include "platform/dos/dos_env.h"
#include "platform/hardware/clock.h"
#include "runtime/console.h"
#include "runtime/exec.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "strutil/strutil.h"

namespace door {

namespace {

constexpr uint8_t PromptRow = 23, BlankRow = 24;  // the bar's rows, from 0

// A key of the sysop's keyboard; the caller's keys wait meanwhile, and the
// carrier is still watched.
char ReadLocalKey() {
  multitask::DetectMultitasker();
  for (;;) {
    PeriodicCheck();
    if (rt::KeyPressed()) break;
    multitask::ReleaseTimeSlice();
  }
  char key = rt::ReadKey();
  if (key == 0) {
    rt::ReadKey();  // an extended key answers nothing here
    return 0;
  }
  return key;
}

void BarLine(uint8_t row, std::string_view text) {
  uint8_t saved = rt::TextAttr;
  rt::TextAttr = StatusColours.Attr();
  strutil::FastWrite(0, row, strutil::PadRight(text, 80));
  rt::TextAttr = saved;
}

void RedrawStatusPage() { ShowStatusPage(uint8_t(StatusPage() + 10)); }

std::mt19937& Noise() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

void SysopQuit(uint8_t) { rt::Halt(0); }

void SysopHangUp(uint8_t) {
  if (LocalLogon) rt::Halt(0);
  SetDtr(false);  // the next carrier check ends the program
}

void SysopLineNoise(uint8_t) {
  std::uniform_int_distribution<int> code(0, 254);
  static constexpr std::string_view skipped = "\x01\x06\x0B\x0C\x11\x13\x16\x17\x19\x1A`";
  for (int written = 0; written < 51;) {
    int c = code(Noise());
    for (int again = 0; again < 2 && c > 32; ++again) c = code(Noise());
    if (skipped.find(char(c)) != std::string_view::npos) continue;
    rt::Write(char(c));
    ++written;
  }
}

void SysopToggleNext(uint8_t) {
  SetImageByte(drop::SysopNext, ImageByte(drop::SysopNext) ? 0 : 1);
  if (!NoStatusLine) ShowStatusPage(11);
}

void SysopMoreTime(uint8_t) {
  AdjustTime(1);
  if (!NoStatusLine) ShowStatusPage(1);
}

void SysopLessTime(uint8_t) {
  MinuteTicks = 1092;
  if (!NoStatusLine) ShowStatusPage(1);
  PeriodicCheck();
}

void SysopPagingOptions(uint8_t) {
  if (NoStatusLine) return;
  rt::NoSound();
  BarLine(PromptRow, "Paging options: Paging Hours/Off/oN. (H/O/N)");
  BarLine(BlankRow, "");
  for (;;) {
    char key = strutil::UpCaseChar(ReadLocalKey());
    if (key == 27) break;
    std::size_t state = std::string_view("HON").find(key);
    if (key != 0 && state != std::string_view::npos) {
      WritePageState(uint8_t(state + 1));
      break;
    }
  }
  RedrawStatusPage();
}

void SysopSecurity(uint8_t) {
  if (NoStatusLine) return;
  uint32_t level = ImageWord(drop::Security);
  bool first = true;
  BarLine(BlankRow, "");
  for (;;) {
    BarLine(PromptRow, "Enter new security: " + std::to_string(level) + "_");
    char key = ReadLocalKey();
    if (key == 27) break;
    if (key == 13) {
      SetSecurity(uint16_t(level));
      break;
    }
    if (key == 8) {
      level /= 10;
    } else if (key >= '0' && key <= '9') {
      if (first) level = 0;
      uint32_t longer = level * 10 + uint32_t(key - '0');
      if (longer <= 65535) level = longer;
    } else {
      continue;  // no key of this prompt
    }
    first = false;
  }
  RedrawStatusPage();
}

void SysopLockOut(uint8_t) {
  SetImageWord(drop::Security, 0);
  if (!LocalLogon) PurgeOutput();
  SetStopKeys("");
  rt::Write(ColourCode(255) + ColourCode(7));
  DoorClearScreen();
  if (ShowTextFile("LockOut", "", false) == TextMissing) rt::WriteLn(GetLangString(37));
  LogLine("User disconnected after lockout message.");
  WaitOutputDrained();
  // All of the time is used up; counted minute by minute it would end the
  // program at 0, before the line is dropped.
  SetTimeUsed(uint16_t(TimeUsed() + TimeLeft()));
  SetTimeLeft(0);
  SetDtr(false);
  rt::Halt(0);
}

void SysopShell(uint8_t) {
  bool muted = RemoteMuted;
  RemoteMuted = false;
  rt::Write(ShellEnterText);
  std::unique_ptr<SavedScreenArea> screen;
  SaveScreenArea(screen, 1, 1, 80, 25);
  ShowStatusPage(10);
  rt::ClrScr();
  RunExternal(ShellSwaps ? "*C*M" : "*C");
  RestoreScreenArea(screen);
  rt::Write(ShellReturnText);
  // The caller's screen went on below the field he was typing in.
  RedrawLineInput();
  RemoteMuted = muted;
}

void SysopFunctionKey(uint8_t code) {
  if (code < 104 || code > 113) return;
  std::string entry = strutil::Trim(FKeyCommands[std::size_t(code - 104)]);
  if (entry.empty() || entry[0] == '?') return;
  if (entry[0] == '#') {
    ShowTextFile(std::string_view(entry).substr(1), "sS", false);
    return;
  }
  DoorClearScreen();
  rt::WriteLn(GetLangString(473));
  RunExternal(entry);
}

ExpandedCommand ExpandMacros(std::string_view commandLine) {
  ExpandedCommand out;
  std::string userName = ImageString(drop::UserName, drop::UserNameLen);
  std::size_t space = userName.find(' ');
  std::string line(commandLine);
  for (std::size_t i = 0; i + 1 < line.size();) {
    if (line[i] != '*') {
      ++i;
      continue;
    }
    char macro = strutil::UpCaseChar(line[i + 1]);
    std::string value;
    switch (macro) {
      // clang-format off
      case '!': case '0': case '1': case 'A': case 'D': break;
      // clang-format on
      case '#': out.dropsChat = true; break;
      case 'B': value = std::to_string(ImageWord(drop::Speed)); break;
      case 'C': value = platform::GetEnv("COMSPEC"); break;
      case 'F': value = userName.substr(0, space); break;
      case 'G': value = AnsiMode ? "1" : "0"; break;
      case 'H': out.keepsPort = true; break;
      case 'L': value = space == std::string::npos ? "" : userName.substr(space + 1); break;
      case 'M': out.swaps = true; break;
      case 'N': value = strutil::NumToStr(NodeNumber); break;
      case 'P': value = strutil::NumToStr(ComPortNumber); break;
      case 'R': value = std::to_string(UserRecordNumber); break;
      case 'T': value = strutil::NumToStr(TimeLeft()); break;
      default:
        ++i;  // no macro: the "*" stays
        continue;
    }
    if (value.size() > 40) value.resize(40);
    line.replace(i, 2, value);
    i += value.size();
  }
  out.line = line;
  return out;
}

void RunExternal(std::string_view commandLine) {
  ExpandedCommand command = ExpandMacros(commandLine);
  bool frozen = TimeFrozen;
  TimeFrozen = true;
  WriteDropFile();
  uint8_t page = StatusPage();
  ShowStatusPage(10);
  SetStatusPage(page);
  std::string here = rt::GetDir(0);
  {
    bool checking = rt::IOChecking;
    rt::IOChecking = false;
    rt::ChDir(StartDir);
    rt::IOResult();
    rt::IOChecking = checking;
  }
  std::string line = strutil::TrimLeft(command.line);
  std::size_t split = line.find(' ');
  std::string program = line.substr(0, split);
  std::string parameters = split == std::string::npos ? "" : line.substr(split + 1);

  UpdateUserOn();
  // The heap above what is in use goes to the child; should DOS refuse,
  // the child just has less.
  rt::ShrinkToHeapTop();
  if (!command.keepsPort) FossilDeinit();
  rt::WriteAllWaiting();
  if (command.swaps && SwapExecHook) {
    SwapExecHook(program, parameters);
  } else {
    // A failing exec leaves DosError set and the door going on as usual.
    rt::SwapVectors();
    rt::Exec(program, parameters);
    rt::SwapVectors();
  }
  // A child that stayed resident behind the block keeps the heap from
  // coming back; going on would hand out memory that is not the program's.
  if (rt::GrowToHeapEnd() != 0) rt::Halt(CannotRestoreMemory);

  if (!LocalLogon && !ImageString(drop::UserName, drop::UserNameLen).empty() && ComPortNumber > 0) {
    ComPort = uint16_t(ComPortNumber - 1);
    FossilInit();
  }
  IdleTicks = 0;
  IdleCheckedAt = 0;
  // The ticks of the run are taken now, while the time still stands:
  // otherwise the next check would count them all against the caller.
  LastTickSample = platform::BiosTicks();
  {
    bool checking = rt::IOChecking;
    rt::IOChecking = false;
    rt::ChDir(here);
    rt::IOResult();
    rt::IOChecking = checking;
  }
  ReadDropFile();
  if (command.dropsChat) SetWantsChat(false);
  RedrawStatusPage();
  TimeFrozen = frozen;
  UpdateUserOn();
}

}  // namespace door
