#include "platform/host/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/hardware/presenter.h"
#include "platform/hardware/video.h"
#include "platform/host/terminal_caps.h"
#include "platform/host/terminal_display.h"
#include "platform/host/terminal_keyboard.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/terminal_plain.h"
#include "platform/host/terminal_text.h"
#include "platform/host/write_all.h"

namespace platform::host {

namespace {

bool ended = false;
int screenFd = -1;

// After SIGWINCH or SIGCONT, in the main program.
void TakeSignals() {
  if (TakeContinued()) ReenterDisplay();
  if (TakeResized()) ResizeDisplay();
}

void Present() {
  TakeSignals();
  PresentDisplay();
}

bool PumpInput(int timeoutMs) { return PumpKeys(timeoutMs, TakeSignals); }

// What the child finds on the terminal's own screen: the DOS screen as it
// stands (for the DOS shell the cleared screen with its one line), the
// cursor where the BIOS has it, so that the child writes right behind it.
std::string HandOverText() {
  std::string text;
  AppendCap(text, Cap::Clear);
  std::string rows = ScreenText(TextMemory, 0, DisplayColours());
  if (!rows.empty() && rows.back() == '\n') rows.pop_back();
  text += rows;
  AppendMove(text, CursorRow(), CursorCol());
  return text;
}

void Suspend() {
  PresentDisplay();
  SuspendDisplay();
  if (DisplayOpen() && screenFd >= 0) WriteAll(screenFd, HandOverText());
  SetRestoreText(screenFd, "");  // the child's terminal is no business of ours
}

void Resume() {
  ForgetPartialInput();
  TakeSignals();
  ResumeDisplay();
  SetRestoreText(screenFd, DisplayResetText());
}

void Bell() { DisplayBell(); }

// The last screen stays on the terminal as text, the prompt below it.
void Shutdown() {
  if (ended || !DisplayOpen()) return;
  ended = true;
  PresentDisplay();
  std::string text = ScreenText(TextMemory, CursorRow(), DisplayColours());
  CloseDisplay();
  SetRestoreText(screenFd, "");
  WriteAll(screenFd, text);
}

// clang-format off
const Presenter terminal{.Present = Present, .PumpInput = PumpInput, .Suspend = Suspend, .Resume = Resume,
                         .Bell = Bell, .PlainText = nullptr, .Shutdown = Shutdown,
                         .EndIfNoKeys = EndIfKeyWaitsRefused};
// clang-format on

// ncursesw needs a UTF-8 character type to write the CP437 glyphs. Only
// the character type is taken from the environment: numbers are formatted
// the DOS way whatever the user's locale says.
bool ChooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (std::strcmp(codeset, "UTF-8") == 0) return true;
  // No locale set at all: today's terminals speak UTF-8 all the same.
  if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
      if (std::setlocale(LC_CTYPE, name)) return true;
  }
  return false;
}

bool OpenOn(int outFd, int keyFd, const char* termType, bool utf8) {
  if (!OpenDisplay(outFd, keyFd, termType)) return false;
  screenFd = outFd;
  SetRestoreText(outFd, DisplayResetText());
  ended = false;
  OpenKeyboard(keyFd, utf8);
  RefuseKeyWaits(keyFd < 0 ? "no terminal to read the keys from" : "");
  SetKeyHold(DisplayTooSmall);
  SetPresenter(&terminal);
  PresentDisplay();
  return true;
}

}  // namespace

bool StartTerminalOn(int outFd, int keyFd, const char* termType) {
  InstallTerminalSignals(WakeKeyboardWait);
  return OpenOn(outFd, keyFd, termType, ChooseUtf8Locale());
}

void StartTerminal() {
  InstallTerminalSignals(WakeKeyboardWait);
  bool utf8 = ChooseUtf8Locale();
  if (isatty(STDOUT_FILENO) && OpenOn(STDOUT_FILENO, KeyboardTerminal(), nullptr, utf8)) {
    std::atexit(Shutdown);
    return;
  }
  // Text lines only (PIVARA /? | less); a question on a screen that shows
  // nowhere gets no answer.
  if (!isatty(STDOUT_FILENO)) {
    StartPlainText("standard output is no terminal: cannot show the screen");
  } else {
    const char* term = std::getenv("TERM");
    StartPlainText(std::string("TERM=") + (term ? term : "") + ": unknown terminal, or one without cursor movement");
  }
}

}  // namespace platform::host
