#include "platform/host/terminal_plain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/hardware/presenter.h"
#include "platform/host/terminal_keyboard.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/write_all.h"

namespace platform::host {

namespace {

// The text is held until the program ends (or waits for its serial line,
// or runs a child): a program that ends at a key wait it cannot serve
// leaves only its one-line message, not the screen's text in pieces.
std::string held;  // UTF-8, finished lines
std::string line;  // CP437, the line being written
bool ended = false;

void EndLine() {
  held += Cp437ToUtf8(line);
  held += '\n';
  line.clear();
}

void WriteHeld() {
  held += Cp437ToUtf8(line);
  line.clear();
  std::fflush(stdout);  // whatever else went to standard output comes first
  WriteAll(STDOUT_FILENO, held);
  held.clear();
}

void Present() {}

bool PumpInput(int timeoutMs) {
  if (timeoutMs != 0) {
    std::size_t waitDescriptors = 0;
    WaitDescriptors(waitDescriptors);
    if (waitDescriptors > 0) {
      WriteHeld();
    } else {  // the wait ends the program
      held.clear();
      line.clear();
    }
  }
  return PumpKeys(timeoutMs, nullptr);
}

void Suspend() { WriteHeld(); }

void Resume() {}

void Bell() {
  if (isatty(STDERR_FILENO)) WriteAll(STDERR_FILENO, "\a");
}

void PlainText(uint8_t ch) {
  switch (ch) {
    case 10: EndLine(); break;
    case 13:
    case 7: break;  // the bell rings through Bell
    case 8:
      if (!line.empty()) line.pop_back();
      break;
    default: line += char(ch); break;
  }
}

void Shutdown() {
  if (ended) return;
  ended = true;
  if (!line.empty()) EndLine();
  WriteHeld();
}

// clang-format off
const Presenter plain{.Present = Present, .PumpInput = PumpInput, .Suspend = Suspend, .Resume = Resume,
                      .Bell = Bell, .PlainText = PlainText, .Shutdown = Shutdown,
                      .EndIfNoKeys = EndIfKeyWaitsRefused};
// clang-format on

}  // namespace

void StartPlainText(const std::string& whyNoKeys) {
  ended = false;
  held.clear();
  line.clear();
  // The terminal's modes stay as they are: a pager may share the terminal.
  OpenKeyboard(-1, true);
  RefuseKeyWaits(whyNoKeys);
  SetKeyHold(nullptr);
  SetPresenter(&plain);
  std::atexit(Shutdown);
}

}  // namespace platform::host
