#include "platform/host/halfblock_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/vga.h"
#include "platform/hardware/video.h"
#include "platform/host/terminal_caps.h"
#include "platform/host/terminal_colours.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/terminal_size.h"
#include "platform/host/write_all.h"

namespace platform::host {

bool PicturePacer::Take(int64_t nowNs) {
  constexpr int64_t Period = 1'000'000'000 / TerminalPicturesPerSecond;
  constexpr int64_t Early = Period / 4;
  if (started && nowNs < dueNs - Early) return false;
  dueNs = started && nowNs < dueNs + Period ? dueNs + Period : nowNs + Period;
  started = true;
  return true;
}

// ---- the presenter --------------------------------------------------------

namespace {

bool holding = false;  // the terminal shows the picture
int keyFd = -1;        // the terminal whose input is watched, -1 for none
PictureColours colours = PictureColours::Direct;
// What undoes TakeTerminal, also on a fatal signal and while stopped.
constexpr std::string_view ReleaseText = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";

void WriteAll(std::string_view s) { platform::host::WriteAll(STDOUT_FILENO, s); }

// The pictures are written by the thread that waits for the retrace, at its
// wake, through a description of the terminal of their own that does not
// block: what the terminal cannot take at once is sent at the next
// retraces, and until it has gone no new picture is made. A slow terminal
// thus shows fewer pictures, but never holds the program up.
int pictureFd = STDOUT_FILENO;  // our own description, or standard output when none could be had
bool ownPictureFd = false;
std::string pending;  // the picture's bytes, as far as the terminal has not taken them
std::size_t sentUpTo = 0;
bool redrawAll = true;
PicturePacer pacer;
bool repeats = false;  // the terminal takes REP
uint32_t palette[256];
std::vector<uint32_t> shown, next;
HalfblockLayout shownLayout;

void OpenPictureFd() {
  char name[256];
  if (ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return;
  int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  pictureFd = fd;
  ownPictureFd = true;
}

// True once everything is sent; false while the terminal has no room. A
// terminal that has gone takes nothing any more: the rest is dropped.
bool SendPending() {
  while (sentUpTo < pending.size()) {
    if (!ownPictureFd) {
      pollfd room{pictureFd, POLLOUT, 0};
      if (poll(&room, 1, 0) == 0) return false;
    }
    ssize_t n = write(pictureFd, pending.data() + sentUpTo, pending.size() - sentUpTo);
    if (n > 0) {
      sentUpTo += std::size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return false;
    } else {
      break;
    }
  }
  pending.clear();
  sentUpTo = 0;
  return true;
}

// Before anything else is written: the rest of the picture, so that no
// sequence is left cut in two; a terminal that takes nothing for a second
// gets no more.
void FinishPending() {
  for (int waited = 0; !SendPending() && waited < 1000; waited += 10) {
    pollfd room{pictureFd, POLLOUT, 0};
    poll(&room, 1, 10);
  }
  pending.clear();
  sentUpTo = 0;
}

HalfblockLayout TerminalLayout() {
  TerminalSize size{80, 24, 0, 0};
  ReadTerminalSize(STDOUT_FILENO, size);
  return LayoutFor(size.cols, size.rows, size.xpixel / size.cols, size.ypixel / size.rows);
}

bool SameLayout(const HalfblockLayout& a, const HalfblockLayout& b) {
  return a.cols == b.cols && a.rows == b.rows && a.width == b.width && a.height == b.height;
}

void DrawPicture() {
  // The size is asked for only when it may have changed.
  HalfblockLayout layout = redrawAll || TakeResized() ? TerminalLayout() : shownLayout;
  if (redrawAll || !SameLayout(layout, shownLayout)) shown.clear();
  redrawAll = false;
  for (int i = 0; i < 256; ++i) palette[i] = DacEntryRgb(i);
  if (colours == PictureColours::None) ScaleColourlessPicture(GraphicsMemory, palette, layout, next);
  else ScalePicture(GraphicsMemory, palette, layout, next);
  DrawCells(pending, layout, shown, next, colours, repeats);
  shown.swap(next);
  shownLayout = layout;
  SendPending();
}

void TakeTerminal() {
  FinishPending();
  if (keyFd >= 0) EnterKeyMode(keyFd, KeyMode::Watch);
  WriteAll("\x1b[?1049h\x1b[?25l");
  SetRestoreText(STDOUT_FILENO, std::string(ReleaseText));
  redrawAll = true;
  holding = true;
}

void ReleaseTerminal() {
  FinishPending();
  WriteAll(ReleaseText);
  SetRestoreText(STDOUT_FILENO, "");
  LeaveRawMode();
  holding = false;
}

void Present() {
  if (BiosVideoMode() != 0x13) {
    if (holding) ReleaseTerminal();
    return;
  }
  // Continued after Ctrl-Z: the modes are ours again, the screen is not.
  if (TakeContinued() && holding) TakeTerminal();
  if (!holding) TakeTerminal();
  if (!SendPending()) return;  // the last picture is still on its way: this one is dropped
  if (!pacer.Take(MonotonicNs())) return;
  DrawPicture();
}

// The frames between two wakes run at once, each with its key test: a
// test right after the last one has nothing new to find, and costs a call
// into the kernel.
constexpr int64_t FreshLookNs = 1'000'000;
int64_t lastLookNs = -FreshLookNs;

bool PumpInput(int timeoutMs) {
  if (TakeEndSignal() != 0) {
    PushKey(3, 0x2E);  // as Ctrl-C
    return true;
  }
  int64_t now = MonotonicNs();
  if (timeoutMs == 0 && now - lastLookNs < FreshLookNs) return false;
  lastLookNs = now;
  std::size_t extraCount = 0;
  const int* extra = WaitDescriptors(extraCount);
  static std::vector<pollfd> fds;  // kept: the program looks for a key every frame
  fds.assign(1, {keyFd, POLLIN, 0});
  for (std::size_t i = 0; i < extraCount; ++i) fds.push_back({extra[i], POLLIN, 0});
  if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
  if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
    keyFd = -1;  // the terminal has gone: that ends the intro as a hang-up does
    PushKey(3, 0x2E);
    return true;
  }
  if (!(fds[0].revents & POLLIN)) return false;
  PushKey(0, 0);  // a key is there; which one is for its reader to find out
  return true;
}

void Shutdown() {
  if (holding) ReleaseTerminal();
  if (ownPictureFd) close(pictureFd);
  pictureFd = STDOUT_FILENO;
  ownPictureFd = false;
}

void Suspend() {
  if (holding) ReleaseTerminal();
}
void Resume() {}
void Bell() {}

// clang-format off
const Presenter halfblock{.Present = Present, .PumpInput = PumpInput, .Suspend = Suspend, .Resume = Resume,
                          .Bell = Bell, .PlainText = nullptr, .Shutdown = Shutdown};
// clang-format on

}  // namespace

bool StartHalfblockTerminal() {
  // A terminal that cannot move its cursor would show the sequences as text.
  if (!isatty(STDOUT_FILENO) || !LoadTerminalCaps(nullptr, STDOUT_FILENO)) return false;
  // NO_COLOR, whatever its value, as PIVARA takes it.
  colours = std::getenv("NO_COLOR")
                ? PictureColours::None
                : ChoosePictureColours(std::getenv("COLORTERM"), TerminalRgbFlag(), TerminalColours());
  repeats = TerminalRepeats();
  keyFd = KeyboardTerminal();
  InstallTerminalSignals(nullptr, true);
  OpenPictureFd();

  SetPresenter(&halfblock);
  // Of the retraces' pictures only every other one is drawn: the program
  // needs to wake only for those.
  SetRetracesPerWake(RetraceHz / TerminalPicturesPerSecond);
  return true;
}

}  // namespace platform::host
