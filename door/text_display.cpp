#include "door/text_display.h"

#include <memory>

#include "door/door_core.h"
#include "door/door_files.h"
#include "door/drop_files.h"
#include "door/language.h"
#include "door/remote_io.h"
#include "platform/drivers/caller_profile.h"
#include "platform/drivers/fossil.h"
#include "runtime/console.h"
#include "strutil/strutil.h"

namespace door {

std::string TextDir, AltTextDir;
bool InTextDisplay = false;

namespace {

using FilePtr = std::unique_ptr<rt::File>;
constexpr uint16_t ChunkSize = 128;

FilePtr TryOpen(const std::string& name) {
  auto f = std::make_unique<rt::File>();
  Unchecked unchecked;
  if (OpenShared(*f, name, ReadDenyWrite, 1) == 0) return f;
  return nullptr;
}

void CloseFile(FilePtr& f) {
  if (!f) return;
  Unchecked unchecked;
  rt::Close(*f);
  rt::IOResult();
  f.reset();
}

bool RipMode() { return ImageByte(drop::RipMode) != 0; }

// The variants of one name in one place, as the caller's terminal takes them.
FilePtr SearchIn(const std::string& base, bool withRip) {
  FilePtr found = TryOpen(base + ".RDU");
  bool rdu = found != nullptr;
  if (withRip && RipMode()) {
    // In RIP mode the .RDU file is given up even when no .RIP exists; the search then goes on with
    // .AVT, .ANS and .ASC.
    CloseFile(found);
    found = TryOpen(base + ".RIP");
    rdu = false;
  }
  if (!found && AvatarMode) found = TryOpen(base + ".AVT");
  if (!found && AnsiMode) found = TryOpen(base + ".ANS");
  // A caller without ANSI or AVATAR gets the plain text instead of an .RDU
  // file, or nothing here.
  if (!found || (rdu && !AnsiMode && !AvatarMode)) {
    CloseFile(found);
    found = TryOpen(base + ".ASC");
  }
  return found;
}

FilePtr FindDisplayFile(std::string_view nameView) {
  std::string name(nameView);
  // A name with a path or an extension is opened exactly as given, without variants or other
  // directories.
  if (name.find_first_of("\\/.") != std::string::npos) return TryOpen(name);
  FilePtr f = SearchIn(strutil::AddBackslash(TextDir) + name, true);
  if (!f) f = SearchIn(ProgramDir + name, false);
  if (!f) f = SearchIn(name, false);
  if (!f) f = SearchIn(strutil::AddBackslash(AltTextDir) + name, false);
  if (!f) f = TryOpen(name);
  return f;
}

std::string ReadChunk(rt::File& f) {
  char buf[ChunkSize];
  uint16_t done = 0;
  Unchecked unchecked;
  rt::BlockRead(f, buf, ChunkSize, &done);
  // A read error looks like the end of the file: the empty string ends the display loop.
  if (rt::IOResult() != 0) done = 0;
  return std::string(buf, done);
}

// Asks the "more" question; the answer upper-cased: the Yes, No or
// Non-stop key of the prompt.
char AskMore(const std::string& prompt) {
  uint8_t previous = rt::TextAttr;
  // The prompt's first three characters are its keys and the fourth is skipped; the text starts at
  // index 4, so "YN=,More?" shows "More?".
  rt::Write(ColourCode(7) + prompt.substr(prompt.size() < 4 ? prompt.size() : 4));
  char yes = strutil::UpCaseChar(prompt.size() > 0 ? prompt[0] : 'Y');
  char no = strutil::UpCaseChar(prompt.size() > 1 ? prompt[1] : 'N');
  char nonStop = strutil::UpCaseChar(prompt.size() > 2 ? prompt[2] : '=');
  char answer;
  for (;;) {
    char key = DoorReadKey();
    if (key == 0) key = DoorReadKey();
    key = strutil::UpCaseChar(key);
    if (key == '\r') key = yes;
    if (key == yes || key == no || key == nonStop) {
      answer = key;
      break;
    }
  }
  rt::Write(ColourCode(previous));
  for (std::size_t i = 4; i < prompt.size(); ++i) rt::Write("\b \b");
  return answer == yes ? 'Y' : answer == no ? 'N' : '=';
}

bool StopAsked(std::string_view stopKeys) { return !stopKeys.empty() && StopKeyPressed(); }

// Today's terminals (xterm and its kin) keep the cursor in the last
// column after a character written there, and wrap only when another
// printable character follows; a BBS terminal wraps at once.
bool HoldsLastColumn() { return platform::FossilCallerProfile().xtermKeys; }

// The rows a BBS terminal shows for the buffer, walked while the row is
// below the screen's length; returns how much was walked.
std::size_t WalkWrappingAtOnce(const std::string& buffer, int screenLength, int width, int& row, int& col) {
  std::size_t walked = 0;
  for (; walked < buffer.size() && row < screenLength; ++walked) {
    if (col == width) {
      ++row;
      col = 0;
      continue;
    }
    switch (buffer[walked]) {
      case 7: break;
      case 8: col = std::max(col - 1, 1); break;
      case 10: ++row; break;
      case 12: row = col = 0; break;
      case 13: col = 1; break;
      default: ++col; break;
    }
  }
  return walked;
}

// The same for a terminal that holds the last column: a line of exactly
// the window's width and its line end take one row, not two.
std::size_t WalkHoldingLastColumn(const std::string& buffer, int screenLength, int width, int& row, int& col,
                                  bool& wrapPending) {
  std::size_t walked = 0;
  while (walked < buffer.size() && row < screenLength) {
    switch (buffer[walked]) {
      case 7: break;
      case 8: col = std::max(col - 1, 1); break;
      case 10: ++row; break;
      // clang-format off
      case 12: row = 0; col = 1; break;
      // clang-format on
      case 13: col = 1; break;
      default:
        if (wrapPending) {
          // The character goes to the next row, which is counted first.
          ++row;
          col = 1;
          wrapPending = false;
          continue;
        }
        if (col >= width) wrapPending = true;
        else ++col;
        ++walked;
        continue;
    }
    wrapPending = false;
    ++walked;
  }
  return walked;
}

}  // namespace

int ShowTextFile(std::string_view name, std::string_view stopKeys, bool paged) {
  FilePtr f = FindDisplayFile(name);
  if (!f) return TextMissing;

  bool outer = !InTextDisplay;
  InTextDisplay = true;
  std::string prompt = GetLangString(68);
  if (outer) SetStopKeys(stopKeys);
  // Ends the display: at the outer level the stop keys go and the keys
  // typed meanwhile are dropped.
  auto finish = [&] {
    if (!outer) return;
    SetStopKeys("");
    FlushKeys();
    InTextDisplay = false;
  };

  int row = 1, col = 1;
  bool wrapPending = false;
  std::string buffer;
  while (!StopAsked(stopKeys)) {
    if (buffer.empty()) buffer = ReadChunk(*f);
    if (buffer.empty()) break;
    if (!paged) {
      rt::Write(buffer);
      buffer.clear();
      continue;
    }
    // The caller's window may change size while he reads.
    const int screenLength = CallerRows(), width = CallerColumns();
    std::size_t walked = HoldsLastColumn() ? WalkHoldingLastColumn(buffer, screenLength, width, row, col, wrapPending)
                                           : WalkWrappingAtOnce(buffer, screenLength, width, row, col);
    rt::Write(std::string_view(buffer).substr(0, walked));
    buffer.erase(0, walked);
    if (row >= screenLength) {
      char answer = AskMore(prompt);
      if (answer == 'N') {
        CloseFile(f);
        finish();
        return TextDeclined;
      }
      row = 1;
      wrapPending = false;
      if (answer == '=') paged = false;
    }
  }
  CloseFile(f);

  int result = TextShown;
  if (outer) {
    if (StopAsked(stopKeys)) result = uint8_t(WaitStopKey());
    while (CarrierPresent() && !(FossilStatus() & platform::FossilOutputEmpty)) {
      if (StopAsked(stopKeys)) break;
      rt::Delay(5);
    }
    if (StopKeyPressed()) result = uint8_t(WaitStopKey());
  }
  finish();
  return result;
}

void ResetTextDisplay() {
  TextDir.clear();
  AltTextDir.clear();
  InTextDisplay = false;
}

}  // namespace door
