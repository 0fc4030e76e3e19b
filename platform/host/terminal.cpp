#include "platform/host/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/terminal_display.h"
#include "platform/host/terminal_keyboard.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/terminal_plain.h"
#include "platform/host/terminal_text.h"
#include "platform/presenter.h"
#include "platform/video.h"

namespace platform::host {

namespace {

volatile sig_atomic_t resized = 0;
bool ended = false;

void OnResizeSignal() {
  resized = 1;
  WakeKeyboardWait();
}

void TakeResize() {
  if (!resized) return;
  resized = 0;
  ResizeDisplay();
}

void Present() {
  TakeResize();
  PresentDisplay();
}

bool PumpInput(int timeoutMs) { return PumpKeys(timeoutMs, TakeResize); }

void Suspend() {
  PresentDisplay();
  SuspendDisplay();
}

void Resume() {
  ForgetPartialInput();
  TakeResize();
  ResumeDisplay();
}

void Bell() { DisplayBell(); }

// The last screen stays on the terminal as text, the prompt below it.
void Shutdown() {
  if (ended || !DisplayOpen()) return;
  ended = true;
  PresentDisplay();
  std::string text = ScreenText(TextMemory, CursorRow(), DisplayColours());
  CloseDisplay();
  SetRestoreText(1, "");
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

const Presenter terminal{Present, PumpInput, Suspend, Resume, Bell, nullptr, Shutdown};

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

}  // namespace

void StartTerminal() {
  InstallTerminalSignals(OnResizeSignal);
  bool utf8 = ChooseUtf8Locale();
  if (isatty(1) && OpenDisplay(1, 0, nullptr)) {
    SetRestoreText(1, DisplayResetText());
    ended = false;
    OpenKeyboard(0, utf8);
    SetPresenter(&terminal);
    std::atexit(Shutdown);
    PresentDisplay();
    return;
  }
  StartPlainText(utf8);
}

}  // namespace platform::host
