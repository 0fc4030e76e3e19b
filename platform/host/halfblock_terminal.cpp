#include "platform/host/halfblock_terminal.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/host/terminal_caps.h"
#include "platform/host/terminal_colours.h"
#include "platform/host/terminal_modes.h"
#include "platform/host/terminal_size.h"
#include "platform/host/write_all.h"
#include "platform/bios/keyboard.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/vga.h"
#include "platform/hardware/video.h"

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

// The end signals go to the main thread, which looks for them at every key test.
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};

void WriteAll(std::string_view s) { platform::host::WriteAll(STDOUT_FILENO, s); }

// The picture handed to the writer thread.
std::mutex mutex;
std::condition_variable changed;
bool jobReady = false, writing = false, redrawAll = true, stopping = false;
PicturePacer pacer;
bool repeats = false;  // the terminal takes REP
uint8_t jobPixels[GraphicsMemorySize];
uint32_t jobPalette[256];
std::thread writer;

HalfblockLayout TerminalLayout() {
  TerminalSize size{80, 24, 0, 0};
  ReadTerminalSize(STDOUT_FILENO, size);
  return LayoutFor(size.cols, size.rows, size.xpixel / size.cols, size.ypixel / size.rows);
}

bool SameLayout(const HalfblockLayout& a, const HalfblockLayout& b) {
  return a.cols == b.cols && a.rows == b.rows && a.width == b.width && a.height == b.height;
}

void WriterLoop() {
  std::vector<uint32_t> shown, next;
  std::string out;
  HalfblockLayout shownLayout;
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [] { return jobReady || stopping; });
    if (!jobReady) return;
    jobReady = false;
    writing = true;
    if (redrawAll) shown.clear();
    redrawAll = false;
    lock.unlock();

    HalfblockLayout layout = TerminalLayout();
    if (!SameLayout(layout, shownLayout)) shown.clear();
    ScalePicture(jobPixels, jobPalette, layout, next);
    out.clear();
    DrawCells(out, layout, shown, next, colours, repeats);
    WriteAll(out);
    shown.swap(next);
    shownLayout = layout;

    lock.lock();
    writing = false;
    changed.notify_all();
  }
}

void TakeTerminal() {
  if (keyFd >= 0) EnterKeyMode(keyFd, KeyMode::Watch);
  WriteAll("\x1b[?1049h\x1b[?25l");
  SetRestoreText(STDOUT_FILENO, std::string(ReleaseText));
  std::lock_guard guard(mutex);
  redrawAll = true;
  holding = true;
}

void ReleaseTerminal() {
  {
    std::unique_lock lock(mutex);
    jobReady = false;
    changed.wait(lock, [] { return !writing; });
  }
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
  {
    std::lock_guard guard(mutex);
    if (jobReady || writing) return;  // the last picture is still on its way: drop this one
    if (!pacer.Take(MonotonicNs())) return;
    std::memcpy(jobPixels, GraphicsMemory, sizeof jobPixels);
    for (int i = 0; i < 256; ++i) jobPalette[i] = DacEntryRgb(i);
    jobReady = true;
  }
  changed.notify_all();
}

bool PumpInput(int timeoutMs) {
  if (TakeEndSignal() != 0) {
    PushKey(3, 0x2E);  // as Ctrl-C
    return true;
  }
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
  if (writer.joinable()) {
    {
      std::lock_guard guard(mutex);
      stopping = true;
    }
    changed.notify_all();
    writer.join();
  }
}

void Suspend() {
  if (holding) ReleaseTerminal();
}
void Resume() {}
void Bell() {}

const Presenter halfblock{.Present = Present, .PumpInput = PumpInput, .Suspend = Suspend, .Resume = Resume,
                          .Bell = Bell, .PlainText = nullptr, .Shutdown = Shutdown};

}  // namespace

bool StartHalfblockTerminal() {
  // A terminal that cannot move its cursor would show the sequences as text.
  if (!isatty(STDOUT_FILENO) || !LoadTerminalCaps(nullptr, STDOUT_FILENO)) return false;
  colours = ChoosePictureColours(std::getenv("COLORTERM"), TerminalRgbFlag(), TerminalColours());
  repeats = TerminalRepeats();
  keyFd = KeyboardTerminal();
  InstallTerminalSignals(nullptr, true);

  sigset_t ends, before;
  sigemptyset(&ends);
  for (int sig : EndSignals) sigaddset(&ends, sig);
  pthread_sigmask(SIG_BLOCK, &ends, &before);
  stopping = false;
  writer = std::thread(WriterLoop);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  SetPresenter(&halfblock);
  // Of the retraces' pictures only every other one is drawn: the program
  // needs to wake only for those.
  SetRetracesPerWake(RetraceHz / TerminalPicturesPerSecond);
  return true;
}

}  // namespace platform::host
