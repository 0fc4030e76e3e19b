#include "platform/host/terminal_modes.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace platform::host {

namespace {
// Read from signal handlers: plain data only.
volatile sig_atomic_t raw = 0;
int modesFd = -1;
termios savedModes;
int restoreFd = -1;
char restoreText[256];
volatile sig_atomic_t restoreLength = 0;
void (*resizeHandler)() = nullptr;
struct sigaction previous[NSIG];

void GiveBack() {
  if (raw) tcsetattr(modesFd, TCSANOW, &savedModes);
  raw = 0;
  if (restoreLength > 0) {
    [[maybe_unused]] ssize_t n = write(restoreFd, restoreText, std::size_t(restoreLength));
  }
  restoreLength = 0;
}

bool Fault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

void OnFatal(int sig) {
  GiveBack();
  // Whoever handled the signal before us (the default, a sanitizer) takes
  // it from here: a fault comes back when the instruction runs again.
  sigaction(sig, &previous[sig], nullptr);
  if (!Fault(sig)) raise(sig);
}

void OnResize(int) {
  if (resizeHandler) resizeHandler();
}
}  // namespace

bool EnterRawMode(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  if (modesFd != fd) {
    modesFd = fd;
    savedModes = t;
  } else if (!raw) {
    savedModes = t;  // the modes may have been changed meanwhile (by a child)
  }
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  raw = 1;
  return true;
}

void LeaveRawMode() {
  if (raw) tcsetattr(modesFd, TCSANOW, &savedModes);
  raw = 0;
}

void SetRestoreText(int fd, const std::string& text) {
  restoreLength = 0;
  restoreFd = fd;
  std::size_t n = std::min(text.size(), sizeof restoreText);
  std::memcpy(restoreText, text.data(), n);
  restoreLength = sig_atomic_t(n);
}

void InstallTerminalSignals(void (*onResize)()) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction fatal {};
  fatal.sa_handler = OnFatal;
  fatal.sa_flags = SA_NODEFER;
  sigemptyset(&fatal.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(sig, &fatal, &previous[sig]);

  resizeHandler = onResize;
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
}

}  // namespace platform::host
