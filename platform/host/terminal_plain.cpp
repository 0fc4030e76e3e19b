#include "platform/host/terminal_plain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/host/terminal_keyboard.h"
#include "platform/host/terminal_modes.h"
#include "platform/presenter.h"

namespace platform::host {

namespace {

std::string line;  // CP437, the line being written
bool keysFromTerminal = false;
bool ended = false;

void WriteLine(bool newline) {
  std::string text = Cp437ToUtf8(line);
  if (newline) text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  line.clear();
}

void Present() {}
bool PumpInput(int timeoutMs) { return PumpKeys(timeoutMs, nullptr); }

void Suspend() {
  if (!line.empty()) WriteLine(false);
  LeaveRawMode();
}

void Resume() {
  if (keysFromTerminal) EnterRawMode(0);
  ForgetPartialInput();
}

void Bell() {
  if (isatty(2)) {
    [[maybe_unused]] ssize_t n = write(2, "\a", 1);
  }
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

void StartPlainText(bool utf8Input) {
  // Raw, but with the output processing left alone: the same terminal
  // may show our standard error.
  keysFromTerminal = EnterRawMode(0);
  ended = false;
  line.clear();
  OpenKeyboard(keysFromTerminal ? 0 : -1, utf8Input);
  SetPresenter(&plain);
  std::atexit(Shutdown);
}

}  // namespace platform::host
