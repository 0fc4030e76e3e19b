#include "platform/host/halfblock_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/vga.h"
#include "platform/video.h"

namespace platform::host {

// ---- layout, scaling, drawing -------------------------------------------

HalfblockLayout LayoutFor(int cols, int rows, int cellWidth, int cellHeight) {
  HalfblockLayout l;
  if (cols < 1 || rows < 1) return l;
  l.cols = cols;
  l.rows = rows;
  // The shape of one half cell; without pixel sizes a cell is taken to be
  // twice as high as wide, which makes half cells square.
  double halfWidth = 1, halfHeight = 1;
  if (cellWidth > 0 && cellHeight > 0) {
    halfWidth = cellWidth;
    halfHeight = cellHeight / 2.0;
  }
  int maxHeight = rows * 2;
  l.width = cols;
  l.height = int(std::lround(l.width * halfWidth * 3 / (4 * halfHeight)));
  if (l.height > maxHeight) {
    l.height = maxHeight;
    l.width = std::min(cols, int(std::lround(l.height * halfHeight * 4 / (3 * halfWidth))));
  }
  l.width = std::max(1, l.width);
  l.height = std::max(1, l.height);
  l.left = (cols - l.width) / 2;
  l.top = (rows - (l.height + 1) / 2) / 2;
  return l;
}

namespace {

uint32_t BrighterOf(uint32_t a, uint32_t b) {
  return std::max(a & 0xFF0000, b & 0xFF0000) | std::max(a & 0xFF00, b & 0xFF00) | std::max(a & 0xFF, b & 0xFF);
}

// Source span [first, last) of target cell i of n over a source of size.
void Span(int i, int n, int size, int& first, int& last) {
  first = i * size / n;
  last = std::max(first + 1, (i + 1) * size / n);
}

}  // namespace

void ScalePicture(const uint8_t* pixels, const uint32_t* palette, const HalfblockLayout& layout,
                  std::vector<uint32_t>& rgb) {
  const int w = layout.width, h = layout.height;
  rgb.assign(size_t(w) * size_t(h), 0);
  if (w < 1 || h < 1) return;
  std::vector<int> firstX(static_cast<size_t>(w)), lastX(static_cast<size_t>(w));
  for (int tx = 0; tx < w; ++tx) Span(tx, w, GraphicsWidth, firstX[size_t(tx)], lastX[size_t(tx)]);
  for (int ty = 0; ty < h; ++ty) {
    int y0, y1;
    Span(ty, h, GraphicsHeight, y0, y1);
    uint32_t* out = &rgb[size_t(ty) * size_t(w)];
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = &pixels[y * GraphicsWidth];
      for (int tx = 0; tx < w; ++tx) {
        uint32_t c = out[tx];
        for (int x = firstX[size_t(tx)]; x < lastX[size_t(tx)]; ++x) c = BrighterOf(c, palette[row[x]]);
        out[tx] = c;
      }
    }
  }
}

namespace {

void AppendNumber(std::string& out, int n) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

void AppendColour(std::string& out, const char* which, uint32_t c) {
  out += "\x1b[";
  out += which;
  out += ";2;";
  AppendNumber(out, int(c >> 16));
  out += ';';
  AppendNumber(out, int((c >> 8) & 0xFF));
  out += ';';
  AppendNumber(out, int(c & 0xFF));
  out += 'm';
}

constexpr uint32_t Unknown = 0xFFFFFFFFu;  // no colour is this

}  // namespace

std::string DrawCells(const HalfblockLayout& layout, const std::vector<uint32_t>& before,
                      const std::vector<uint32_t>& after) {
  std::string out;
  const int w = layout.width, h = layout.height;
  if (after.size() != size_t(w) * size_t(h)) return out;
  const bool all = before.size() != after.size();
  if (all) out += "\x1b[0;48;2;0;0;0m\x1b[2J";  // black around the picture
  auto at = [w, h](const std::vector<uint32_t>& v, int x, int y) { return y < h ? v[size_t(y) * size_t(w) + size_t(x)] : 0; };
  uint32_t fg = Unknown, bg = Unknown;
  int cursorRow = -1, cursorCol = -1;
  for (int cy = 0; cy < (h + 1) / 2; ++cy) {
    for (int cx = 0; cx < w; ++cx) {
      uint32_t upper = at(after, cx, 2 * cy), lower = at(after, cx, 2 * cy + 1);
      if (!all && upper == at(before, cx, 2 * cy) && lower == at(before, cx, 2 * cy + 1)) continue;
      int row = layout.top + cy, col = layout.left + cx;
      if (row != cursorRow || col != cursorCol) {
        out += "\x1b[";
        AppendNumber(out, row + 1);
        out += ';';
        AppendNumber(out, col + 1);
        out += 'H';
      }
      if (upper == lower) {
        if (bg != lower) AppendColour(out, "48", bg = lower);
        out += ' ';
      } else {
        if (fg != upper) AppendColour(out, "38", fg = upper);
        if (bg != lower) AppendColour(out, "48", bg = lower);
        out += "\xe2\x96\x80";  // upper half block
      }
      cursorRow = row;
      cursorCol = col + 1;
    }
  }
  return out;
}

// ---- the presenter --------------------------------------------------------

namespace {

bool holding = false;  // the terminal shows the picture
bool watchInput = false;
struct termios savedTermios;

volatile sig_atomic_t endSignal = 0;
bool endSignalTaken = false;
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction savedActions[std::size(EndSignals)];

void OnEndSignal(int sig) { endSignal = sig; }

void WriteAll(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal has gone; nothing more to show
    done += size_t(n);
  }
}

// The picture handed to the writer thread.
std::mutex mutex;
std::condition_variable changed;
bool jobReady = false, writing = false, redrawAll = true, stopping = false;
uint8_t jobPixels[GraphicsMemorySize];
uint32_t jobPalette[256];
std::thread writer;

HalfblockLayout TerminalLayout() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    ws.ws_col = 80;
    ws.ws_row = 24;
    ws.ws_xpixel = ws.ws_ypixel = 0;
  }
  int cellWidth = ws.ws_xpixel / ws.ws_col, cellHeight = ws.ws_ypixel / ws.ws_row;
  return LayoutFor(ws.ws_col, ws.ws_row, cellWidth, cellHeight);
}

bool SameLayout(const HalfblockLayout& a, const HalfblockLayout& b) {
  return a.cols == b.cols && a.rows == b.rows && a.width == b.width && a.height == b.height;
}

void WriterLoop() {
  std::vector<uint32_t> shown, next;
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
    WriteAll(DrawCells(layout, shown, next));
    shown.swap(next);
    shownLayout = layout;

    lock.lock();
    writing = false;
    changed.notify_all();
  }
}

void TakeTerminal() {
  if (watchInput) {
    struct termios raw = savedTermios;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);  // not TCSAFLUSH: typed keys must stay
  }
  WriteAll("\x1b[?1049h\x1b[?25l");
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
  WriteAll("\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l");
  if (watchInput) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  holding = false;
}

void Present() {
  if (BiosVideoMode() != 0x13) {
    if (holding) ReleaseTerminal();
    return;
  }
  if (!holding) TakeTerminal();
  {
    std::lock_guard guard(mutex);
    if (jobReady || writing) return;  // the last picture is still on its way: drop this one
    std::memcpy(jobPixels, GraphicsMemory, sizeof jobPixels);
    for (int i = 0; i < 256; ++i) jobPalette[i] = DacEntryRgb(i);
    jobReady = true;
  }
  changed.notify_all();
}

bool PumpInput(int timeoutMs) {
  if (endSignal && !endSignalTaken) {
    endSignalTaken = true;
    PushKey(3, 0x2E);  // as Ctrl-C
    return true;
  }
  if (!watchInput) {
    if (timeoutMs != 0) poll(nullptr, 0, timeoutMs);
    return false;
  }
  struct pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return false;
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
  for (size_t i = 0; i < std::size(EndSignals); ++i) sigaction(EndSignals[i], &savedActions[i], nullptr);
}

void Suspend() {
  if (holding) ReleaseTerminal();
}
void Resume() {}
void Bell() {}

const Presenter halfblock{Present, PumpInput, Suspend, Resume, Bell, nullptr, Shutdown};

}  // namespace

bool StartHalfblockTerminal() {
  if (!isatty(STDOUT_FILENO)) return false;
  watchInput = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTermios) == 0;

  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(EndSignals); ++i) sigaction(EndSignals[i], &action, &savedActions[i]);

  // The signals go to the main thread, which looks for them at every key test.
  sigset_t ends, before;
  sigemptyset(&ends);
  for (int sig : EndSignals) sigaddset(&ends, sig);
  pthread_sigmask(SIG_BLOCK, &ends, &before);
  stopping = false;
  writer = std::thread(WriterLoop);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  SetPresenter(&halfblock);
  return true;
}

}  // namespace platform::host
