#include "platform/host/terminal_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_exec.h"
#include "platform/end_line.h"
#include "platform/host/write_all.h"

namespace platform::host {

namespace {
// Read from signal handlers: plain data only.
volatile sig_atomic_t inMode = 0;         // the terminal is in our mode
volatile sig_atomic_t modeAfterStop = 0;  // it was when the program stopped
int modesFd = -1;
termios savedModes;
termios ourModes;
int restoreFd = -1;
char restoreText[256];
volatile sig_atomic_t restoreLength = 0;
void (*wakeHook)() = nullptr;
volatile sig_atomic_t resized = 0, continued = 0, endSignal = 0;
struct sigaction previous[NSIG];
struct sigaction stopAction;
// Around a child: it has the keyboard, and an ending signal goes on to it
// and waits while anything holds the end (the child run, the launcher).
volatile sig_atomic_t childRuns = 0;
volatile sig_atomic_t childPid = 0;
volatile sig_atomic_t endHolds = 0;
volatile sig_atomic_t heldSignal = 0;
bool terminalWasOurs = false;

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Signal-safe: tcsetattr and write only.
void GiveBack(bool keepText) {
  if (inMode) tcsetattr(modesFd, TCSANOW, &savedModes);
  inMode = 0;
  if (restoreLength > 0) WriteAll(restoreFd, restoreText, std::size_t(restoreLength));
  if (!keepText) restoreLength = 0;
}

void Wake() {
  if (wakeHook) wakeHook();
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Signal-safe. Ctrl-C and Ctrl-\ while a child runs are the child's, as
// under DOS (it gets them too when it shares our process group); SIGTERM
// and SIGHUP are passed on to it and kept for when the end is let go, as
// is a SIGINT from outside while the end is held without a child.
bool TakenForTheChild(int sig) {
  if ((sig == SIGINT || sig == SIGQUIT) && childRuns) return true;
  if ((sig != SIGTERM && sig != SIGHUP && sig != SIGINT) || endHolds == 0) return false;
  heldSignal = sig;
  int saved = errno;
  if (childPid > 0) kill(pid_t(childPid), sig);
  errno = saved;
  return true;
}

void OnFatal(int sig, siginfo_t* info, void*) {
  if (TakenForTheChild(sig)) return;
  GiveBack(false);
  WriteEndLine();
  // Whoever handled the signal before us (the default, a sanitizer) takes
  // it from here. A fault comes back by itself when the instruction runs
  // again; one sent by kill does not, so it is sent again.
  sigaction(sig, &previous[sig], nullptr);
  bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
  if (!fault || info->si_code <= 0) raise(sig);
}

void OnEndAsKey(int sig) {
  if (TakenForTheChild(sig)) return;
  endSignal = sig;
  Wake();
}

// Our mode again after a stop, and the presenter told to draw anew.
void Retake() {
  if (modeAfterStop || inMode) {
    tcsetattr(modesFd, TCSANOW, &ourModes);
    inMode = 1;
  }
  modeAfterStop = 0;
  continued = 1;
  Wake();
}

void OnStop(int) {
  int saved = errno;
  bool taken = inMode || restoreLength > 0;
  modeAfterStop = inMode;
  if (taken) GiveBack(true);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  Unblock(SIGTSTP);
  raise(SIGTSTP);  // here the program stands until it is continued
  sigaction(SIGTSTP, &stopAction, nullptr);
  // Without a shell that could continue it (an orphaned process group)
  // the kernel drops the stop: the terminal is taken back all the same.
  if (taken) Retake();
  errno = saved;
}

// After our own stop, or after a SIGSTOP from outside (the shell may have
// set its own modes meanwhile).
void OnContinue(int) {
  int saved = errno;
  Retake();
  errno = saved;
}

void OnResize(int) {
  resized = 1;
  Wake();
}

void AtExit() {
  GiveBack(false);
  WriteEndLine();
}

// ---- around a child -------------------------------------------------------

void HoldEnd() { endHolds = endHolds + 1; }

// The signal that came while the end was held now takes its course, as it
// would have at a key wait.
void ReleaseEnd() {
  if (endHolds > 0) endHolds = endHolds - 1;
  if (endHolds > 0) return;
  int sig = heldSignal;
  heldSignal = 0;
  if (sig) raise(sig);
}

void ChildStarting() {
  int fd = KeyboardTerminal();
  terminalWasOurs = fd >= 0 && tcgetpgrp(fd) == getpgrp();
  HoldEnd();
  childRuns = 1;
}

void ChildStarted(int pid) {
  childPid = pid;
  if (int sig = heldSignal) kill(pid_t(pid), sig);  // it came before the child could get it
}

// A child that made the terminal's foreground its own process group and
// did not give it back (killed, stopped and killed, or gone with a group
// of its own still there) leaves us in the background, where no key can
// be read. So the terminal is ours again, if it was when the child
// started, with the modes the child found.
void TakeTerminalBack() {
  int fd = KeyboardTerminal();
  if (fd < 0 || !terminalWasOurs) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  if (tcgetpgrp(fd) != getpgrp()) tcsetpgrp(fd, getpgrp());
  if (modesFd >= 0 && tcgetpgrp(modesFd) == getpgrp()) tcsetattr(modesFd, TCSANOW, inMode ? &ourModes : &savedModes);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// A child that stopped is our foreground job: it gets the terminal (if it
// was ours when the child started) and goes on, its whole process group
// with it, as a shell's fg does. Where the terminal was not ours, it is
// left for whoever holds the terminal to continue.
void ChildStopped(int pid) {
  int fd = KeyboardTerminal();
  if (fd < 0 || !terminalWasOurs) return;
  pid_t group = getpgid(pid_t(pid));
  if (group < 0) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  if (tcgetpgrp(fd) != group) tcsetpgrp(fd, group);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // Our own group is continued only in the child, not in us.
  if (group == getpgrp()) kill(pid_t(pid), SIGCONT);
  else kill(-group, SIGCONT);
}

void ChildEnded() {
  childPid = 0;
  childRuns = 0;
  TakeTerminalBack();
  ReleaseEnd();
}

// clang-format off
const ChildWatch childWatch{.Starting = ChildStarting, .Started = ChildStarted, .Ended = ChildEnded,
                            .Hold = HoldEnd, .Release = ReleaseEnd, .Stopped = ChildStopped};
// clang-format on

bool Take(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}
}  // namespace

int KeyboardTerminal() {
  static int fd = -2;
  if (fd != -2) return fd;
  if (isatty(STDIN_FILENO)) return fd = STDIN_FILENO;
  fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && !isatty(fd)) {
    close(fd);
    fd = -1;
  }
  return fd;
}

bool EnterKeyMode(int fd, KeyMode mode) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  if (modesFd != fd) {
    modesFd = fd;
    savedModes = t;
  }
  t = savedModes;
  if (mode == KeyMode::Raw) {
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    // Signals from the keyboard only for the suspend key: Ctrl-C is a key.
    t.c_lflag |= ISIG;
    t.c_cc[VINTR] = _POSIX_VDISABLE;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
  } else {
    t.c_lflag &= ~tcflag_t(ECHO | ICANON);
    // The picture places the cursor itself and writes no line ends: the
    // kernel's output processing would only cost time on every byte.
    t.c_oflag &= ~tcflag_t(OPOST);
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ourModes = t;
  // Not TCSAFLUSH: keys typed ahead must stay.
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  inMode = 1;
  return true;
}

void LeaveRawMode() {
  if (inMode) tcsetattr(modesFd, TCSANOW, &savedModes);
  inMode = 0;
}

void SetRestoreText(int fd, const std::string& text) {
  restoreLength = 0;
  restoreFd = fd;
  std::size_t n = std::min(text.size(), sizeof restoreText);
  std::memcpy(restoreText, text.data(), n);
  restoreLength = sig_atomic_t(n);
}

void InstallTerminalSignals(void (*wake)(), bool endSignalsAreKeys) {
  wakeHook = wake;
  static bool installed = false;
  if (installed) return;
  installed = true;

  struct sigaction fatal {};
  fatal.sa_sigaction = OnFatal;
  fatal.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&fatal.sa_mask);
  struct sigaction asKey {};
  asKey.sa_handler = OnEndAsKey;
  asKey.sa_flags = SA_RESTART;
  sigemptyset(&asKey.sa_mask);
  for (int sig : EndSignals) {
    sigaction(sig, nullptr, &previous[sig]);
    if (previous[sig].sa_handler == SIG_IGN) continue;  // nohup: it stays ignored
    sigaction(sig, endSignalsAreKeys ? &asKey : &fatal, nullptr);
  }
  for (int sig : {SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &fatal, &previous[sig]);

  struct sigaction flagged {};
  flagged.sa_flags = SA_RESTART;
  sigemptyset(&flagged.sa_mask);
  flagged.sa_handler = OnResize;
  sigaction(SIGWINCH, &flagged, nullptr);
  flagged.sa_handler = OnContinue;
  sigaction(SIGCONT, &flagged, nullptr);
  // Where the suspend key is ignored (a shell without job control), it stays so.
  struct sigaction before {};
  sigaction(SIGTSTP, nullptr, &before);
  stopAction = flagged;
  stopAction.sa_handler = OnStop;
  if (before.sa_handler != SIG_IGN) sigaction(SIGTSTP, &stopAction, nullptr);
  std::atexit(AtExit);
  SetChildWatch(&childWatch);
}

bool TakeResized() { return Take(resized); }
bool TakeContinued() { return Take(continued); }
int TakeEndSignal() {
  int sig = endSignal;
  endSignal = 0;
  return sig;
}

void EndAsHangUp() {
  GiveBack(false);
  WriteEndLine();
  struct sigaction hangUp {};
  hangUp.sa_handler = SIG_DFL;
  sigemptyset(&hangUp.sa_mask);
  sigaction(SIGHUP, &hangUp, nullptr);
  Unblock(SIGHUP);
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

}  // namespace platform::host
