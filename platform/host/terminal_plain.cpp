#include "platform/host/terminal_plain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/host/terminal_keyboard.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/write_all.h"
#include "platform/presenter.h"

namespace platform::host {

namespace {

std::string line;  // CP437, the line being written
int keyFd = -1;
bool ended = false;

void WriteLine(bool newline) {
  std::string text = Cp437ToUtf8(line);
  if (newline) text += '\n';
  std::fflush(stdout);  // whatever else went to standard output comes first
  WriteAll(STDOUT_FILENO, text);
  line.clear();
}

void Present() {}
void TakeSignals() {
  TakeResized();  // no screen to fit
  TakeContinued();  // the modes are back already; no screen to draw
}

bool PumpInput(int timeoutMs) { return PumpKeys(timeoutMs, TakeSignals); }

void Suspend() {
  if (!line.empty()) WriteLine(false);
  LeaveRawMode();
}

void Resume() {
  if (keyFd >= 0) EnterRawMode(keyFd);
  ForgetPartialInput();
}

void Bell() {
  if (isatty(STDERR_FILENO)) WriteAll(STDERR_FILENO, "\a");
}

void PlainText(uint8_t ch) {
  switch (ch) {
    case 10: WriteLine(true); break;
    case 13: case 7: break;  // the bell rings through Bell
    case 8:
      if (!line.empty()) line.pop_back();
      break;
    default: line += char(ch); break;
  }
}

void Shutdown() {
  if (ended) return;
  ended = true;
  if (!line.empty()) WriteLine(true);
  LeaveRawMode();
}

const Presenter plain{Present, PumpInput, Suspend, Resume, Bell, PlainText, Shutdown};

}  // namespace

void StartPlainText(int keys, bool utf8Input) {
  InstallTerminalSignals(WakeKeyboardWait);
  // Raw, but with the output processing left alone: the same terminal
  // may show our standard error.
  keyFd = keys >= 0 && EnterRawMode(keys) ? keys : -1;
  ended = false;
  line.clear();
  OpenKeyboard(keyFd, utf8Input);
  RefuseKeyWaits("");
  SetKeyHold(nullptr);
  SetPresenter(&plain);
  std::atexit(Shutdown);
}

}  // namespace platform::host
