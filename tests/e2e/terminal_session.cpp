/*
 * Runs one program on a pseudo-terminal and keeps a libvterm emulation of what it shows, so that
 * tests can send keys and examine the screen. Start forks the child; from then on its output is
 * read only while the test is inside a call here. Pump reads the master side, Feed passes the
 * bytes to the mode tracker and the emulator and sets dirty_, and Snapshot rebuilds screen_ from
 * the emulator if dirty_ is set. The wait functions repeat these steps until their condition, the
 * deadline or the end of the output. Reap stores the exit code once, for WaitForExit, Running and
 * the destructor.
 */
#include "tests/e2e/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "tests/e2e/job_shell.h"
#include "tests/e2e/xterm_keys.h"

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". Fractions are cut:
// with 0.4 ms left the result is 0, and the callers' loops go round until the deadline has really
// passed.
int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

Colour FromVterm(const VTermColor& c) {
  // The default flags are tested first: libvterm sets them in addition to the colour's type, so a
  // default colour would otherwise pass for a palette or RGB one.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return Colour{};
  if (VTERM_COLOR_IS_INDEXED(&c)) return Colour::Palette(c.indexed.idx);
  return Colour::Direct(c.rgb.red, c.rgb.green, c.rgb.blue);
}

}  // namespace

// After a good character the loop relies on DecodeUtf8 to move i on. A negative result gives one
// U+FFFD and a step of one byte, so bad input cannot stall the loop.
std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    long u = platform::DecodeUtf8(utf8.data(), utf8.size(), i);
    if (u < 0) {
      out += U'\uFFFD';
      ++i;
    } else {
      out += char32_t(u);
    }
  }
  return out;
}

std::string Describe(const Colour& c) {
  char buf[32];
  switch (c.kind) {
    case Colour::Default: return "default";
    case Colour::Indexed: std::snprintf(buf, sizeof buf, "palette %d", c.index); return buf;
    case Colour::Rgb: std::snprintf(buf, sizeof buf, "rgb(%d,%d,%d)", c.r, c.g, c.b); return buf;
  }
  return "?";
}

// Empty rows are left out, so an index into the result is no row number.
std::vector<std::string> Screen::Lines() const {
  std::vector<std::string> lines;
  for (int y = 1; y <= rows; ++y)
    if (!Row(y).empty()) lines.push_back(Row(y));
  return lines;
}

std::string Screen::Row(int y) const {
  std::string out = Text(1, y, cols);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// length counts columns, not characters: four columns holding two wide characters give two
// characters. Columns past the right edge are cut off.
std::string Screen::Text(int x, int y, int length) const {
  std::string out;
  for (int col = x; col < x + length && col <= cols; ++col) {
    char32_t ch = At(col, y).ch;
    if (ch) platform::AppendUtf8(out, ch);  // 0: the right half of a wide character
  }
  return out;
}

// Matches one code point per cell and within a single row; text wrapped onto the next row is not
// found. Blank cells count as spaces here, though Row trims them at the end. An empty needle finds
// nothing.
std::optional<Position> Screen::Find(std::string_view utf8) const {
  std::u32string needle = CodePoints(utf8);
  if (needle.empty() || int(needle.size()) > cols) return std::nullopt;
  for (int y = 1; y <= rows; ++y) {
    // The last start column still holds the whole needle: with 80 columns and 5 characters it is
    // 76, since 76 + 5 - 1 = 80.
    for (int x = 1; x + int(needle.size()) - 1 <= cols; ++x) {
      size_t k = 0;
      while (k < needle.size() && At(x + int(k), y).ch == needle[k]) ++k;
      if (k == needle.size()) return Position{x, y};
    }
  }
  return std::nullopt;
}

std::string Screen::Dump() const {
  std::string out;
  char buf[96];
  for (int y = 1; y <= rows; ++y) {
    std::snprintf(buf, sizeof buf, "%2d|", y);
    out += buf;
    out += Row(y);
    out += '\n';
  }
  std::snprintf(buf, sizeof buf, "cursor at %d,%d, %s%s\n", cursor.x, cursor.y, cursorVisible ? "visible" : "hidden",
                altScreen ? ", alternate screen" : "");
  out += buf;
  return out;
}

// libvterm's callbacks, with the session as their user data.
struct SessionCallbacks {
  // Called by libvterm while it works through input. The values wait in the session until Snapshot
  // copies them into screen_.
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* s = static_cast<TerminalSession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) s->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) s->altScreen_ = value->boolean != 0;
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<TerminalSession*>(user)->bells_;
    return 1;
  }
  // The terminal's answers to the program's queries (cursor position,
  // device attributes) go back to the program, as from a real terminal.
  static void Output(const char* bytes, size_t len, void* user) {
    auto* s = static_cast<TerminalSession*>(user);
    if (s->master_ >= 0) {
      std::string_view rest(bytes, len);
      // A write may take only part of the answer, so the rest is sent in further rounds; an error
      // other than an interruption drops it.
      while (!rest.empty()) {
        ssize_t n = write(s->master_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        rest.remove_prefix(size_t(n));
      }
    }
  }
  static const VTermScreenCallbacks screen;
};

// Filled by position: the fourth entry is settermprop, the fifth bell. No damage callback is
// needed, as Snapshot reads every cell again.
const VTermScreenCallbacks SessionCallbacks::screen = {
    nullptr, nullptr, nullptr, &SessionCallbacks::SetTermProp, &SessionCallbacks::Bell, nullptr, nullptr, nullptr,
};

TerminalSession::TerminalSession() = default;

TerminalSession::~TerminalSession() {
  // Only a child not yet reaped is killed; once waitpid has collected it, the system may give its
  // number to another process.
  if (pid_ > 0 && !exitCode_) {
    if (master_ >= 0) {  // a job of the job shell: in a group of its own
      // The foreground group can be asked for only while the master is open, so this comes before
      // the close below.
      pid_t group = tcgetpgrp(master_);
      if (group > 0 && group != pid_) kill(-group, SIGKILL);
    }
    kill(pid_, SIGKILL);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

bool TerminalSession::Start(const std::string& binary, const Options& options) {
  // pid_ stays set after the program has ended, so a second Start is refused then too.
  if (pid_ > 0) {
    error_ = "a session runs one program";
    return false;
  }
  // Later steps win: the inherited environment, the removals and defaults, options.unset, then
  // options.env. A name in both options is therefore set, and a test's TERM=dumb replaces the
  // default xterm-256color.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string_view::npos) env[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
  }
  for (const char* name : {"COLORTERM", "LINES", "COLUMNS", "LC_CTYPE", "LANG"}) env.erase(name);
  env["TERM"] = "xterm-256color";
  env["LC_ALL"] = "C.UTF-8";
  for (const auto& name : options.unset) env.erase(name);
  for (const auto& [name, value] : options.env) env[name] = value;

  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once envStrings is complete, because growing the vector moves its
  // strings. The same holds for argStrings below.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{binary};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  vt_ = vterm_new(options.rows, options.cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &SessionCallbacks::Output, this);
  vscreen_ = vterm_obtain_screen(vt_);
  // Without this libvterm's screen layer has no alternate buffer and does not follow a switch to
  // it.
  vterm_screen_enable_altscreen(vscreen_, 1);
  vterm_screen_set_callbacks(vscreen_, &SessionCallbacks::screen, this);
  vterm_screen_reset(vscreen_, 1);
  vstate_ = vterm_obtain_state(vt_);

  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  // The size goes in here so that the child finds it at its first query. forkpty also makes the
  // child a session leader with this terminal as its controlling one.
  pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) {
    error_ = std::string("forkpty: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) {
      std::fprintf(stderr, "chdir %s: %s\r\n", options.workDir.c_str(), std::strerror(errno));
      _exit(126);
    }
    // An ignored signal stays ignored across exec, which is how nohup works too.
    if (options.ignoreHangUp) signal(SIGHUP, SIG_IGN);
    if (!options.stderrPath.empty()) {
      // dup2 does not copy the close-on-exec flag: the program keeps descriptor 2 but not the
      // extra one.
      int err = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
    }
    if (options.jobControl) RunAsJob(binary.c_str(), argv.data(), envp.data());
    execve(binary.c_str(), argv.data(), envp.data());
    std::fprintf(stderr, "exec %s: %s\r\n", binary.c_str(), std::strerror(errno));
    // _exit skips the exit handlers and buffers copied from the test process. A binary that cannot
    // be started shows up as exit code 127.
    _exit(127);
  }
  pid_ = pid;
  // Children started later must not inherit the master: while one held it open, CloseTerminal
  // would not hang up this terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  dirty_ = true;
  return true;
}

void TerminalSession::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.remove_prefix(size_t(n));
  }
}

void TerminalSession::SendKey(std::string_view name) {
  Snapshot();  // the latest cursor-key mode
  // In normal mode xterm sends the up arrow as ESC [ A, in application mode as ESC O A.
  Send(XtermKey(name, appCursor_ ? CursorKeys::Application : CursorKeys::Normal));
}

void TerminalSession::Resize(int cols, int rows) {
  Snapshot();  // what was written for the old size lands on the old size
  vterm_set_size(vt_, rows, cols);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel answers a changed size with SIGWINCH to the foreground group.
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
  dirty_ = true;
}

// Closing the master hangs up the terminal. The output read before stays in the emulator, and the
// waits for screen content end at once from here on, while WaitForExit still waits for the child.
void TerminalSession::CloseTerminal() {
  Snapshot();
  if (master_ >= 0) close(master_);
  master_ = -1;
  outputEnded_ = true;
}

void TerminalSession::SignalForeground(int sig) {
  pid_t group = ForegroundGroup();
  // The check matters: -1 from a failed query would turn into kill(1, sig), and 0 would signal the
  // test's own group.
  if (group > 0) kill(-group, sig);
}

pid_t TerminalSession::ForegroundGroup() const { return master_ >= 0 ? tcgetpgrp(master_) : -1; }

// True means that more output may come, not that something was read: a timeout and an interruption
// return true as well. At most one read is done per call.
bool TerminalSession::Pump(int timeoutMs) {
  if (master_ < 0 || outputEnded_) return false;
  // clang-format off
  struct pollfd p{master_, POLLIN, 0};
  // clang-format on
  int r = poll(&p, 1, timeoutMs);
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  char buf[65536];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) {
    Feed(buf, size_t(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  outputEnded_ = true;  // EIO: the program and everything it started closed the terminal
  return false;
}

void TerminalSession::Feed(const char* bytes, size_t n) {
  bytesRead_ += n;
  TrackModes(bytes, n);
  vterm_input_write(vt_, bytes, n);
  dirty_ = true;
}

// libvterm keeps the cursor-key mode to itself; follow DECSET/DECRST 1 and
// the full reset here, to send keys as xterm would in that mode.
void TerminalSession::TrackModes(const char* bytes, size_t n) {
  // pendingCsi_ outlives the call because a sequence may be split between two reads.
  for (size_t i = 0; i < n; ++i) {
    char c = bytes[i];
    if (pendingCsi_.empty()) {
      if (c == '\x1b') pendingCsi_ = c;
      continue;
    }
    pendingCsi_ += c;
    size_t len = pendingCsi_.size();
    bool keep = false;
    if (len == 2) {
      if (c == 'c') appCursor_ = false;  // RIS
      keep = c == '[';
    } else if (len == 3) {
      keep = c == '?';
    } else if ((c >= '0' && c <= '9') || c == ';') {
      // The limit gives up a parameter list that never ends, so pendingCsi_ stays short.
      keep = len < 64;
    } else if (c == 'h' || c == 'l') {
      // Drops ESC [ ? in front and the final letter: ESC [?1;25h has 8 bytes, so 4 are taken from
      // index 3, "1;25". The "1" switches the mode on, "25" is passed over. Whole parameters are
      // compared, so 1049 does not count as 1.
      std::string params = pendingCsi_.substr(3, len - 4);
      size_t start = 0;
      while (start <= params.size()) {
        size_t end = params.find(';', start);
        if (end == std::string::npos) end = params.size();
        if (params.compare(start, end - start, "1") == 0) appCursor_ = c == 'h';
        start = end + 1;
      }
    }
    // An ESC that breaks off a sequence may begin the next one, so it is kept.
    if (!keep) pendingCsi_ = c == '\x1b' ? std::string(1, c) : std::string();
  }
}

// The reference is to screen_ itself: a later call that takes a snapshot, such as SendKey or
// WaitFor, changes what the caller holds.
const Screen& TerminalSession::Snapshot() {
  // Pump(0) returns true even with nothing to read, so the poll in the loop is what ends it when
  // the terminal is silent.
  while (Pump(0) && master_ >= 0) {
    // clang-format off
    struct pollfd p{master_, POLLIN, 0};
    // clang-format on
    if (poll(&p, 1, 0) <= 0) break;
  }
  if (!dirty_ || !vt_) return screen_;
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  screen_.rows = rows;
  screen_.cols = cols;
  screen_.cells.assign(size_t(rows * cols), Cell{});
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      VTermScreenCell vc;
      if (!vterm_screen_get_cell(vscreen_, VTermPos{y, x}, &vc)) continue;
      Cell& cell = screen_.cells[size_t(y * cols + x)];
      // Only the first code point of a cell is kept, without combining marks. libvterm gives 0 for
      // an empty cell, which becomes a space, and -1 for the right half of a wide character, which
      // becomes 0.
      uint32_t ch = vc.chars[0];
      cell.ch = ch == 0 ? U' ' : ch == uint32_t(-1) ? U'\0' : char32_t(ch);
      cell.fg = FromVterm(vc.fg);
      cell.bg = FromVterm(vc.bg);
      cell.bold = vc.attrs.bold;
      cell.blink = vc.attrs.blink;
      cell.reverse = vc.attrs.reverse;
      cell.underline = vc.attrs.underline != 0;
    }
  }
  VTermPos pos;
  vterm_state_get_cursorpos(vstate_, &pos);
  // libvterm counts rows and columns from 0, Screen from 1.
  screen_.cursor = Position{pos.col + 1, pos.row + 1};
  screen_.cursorVisible = cursorVisible_;
  screen_.altScreen = altScreen_;
  screen_.applicationCursorKeys = appCursor_;
  VTermValue value;
  vterm_state_get_penattr(vstate_, VTERM_ATTR_FOREGROUND, &value);
  screen_.penFg = FromVterm(value.color);
  vterm_state_get_penattr(vstate_, VTERM_ATTR_BACKGROUND, &value);
  screen_.penBg = FromVterm(value.color);
  dirty_ = false;
  return screen_;
}

bool TerminalSession::WaitFor(const std::function<bool(const Screen&)>& condition, Millis timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the end of output and the deadline, so what the last read brought still
    // counts, and a timeout of 0 looks once.
    if (condition(Snapshot())) return true;
    if (outputEnded_ || master_ < 0 || Clock::now() >= deadline) return false;
    Pump(MsUntil(deadline));
  }
}

bool TerminalSession::WaitForText(std::string_view utf8, Millis timeout) {
  return WaitFor([&](const Screen& s) { return s.Contains(utf8); }, timeout);
}

// Quiet is measured in bytes read, not in changes on the screen, and starts with the call. With
// quiet at 100 ms and output after 60 ms, it returns true after 160 ms at the earliest.
bool TerminalSession::WaitForQuiet(Millis quiet, Millis timeout) {
  auto deadline = Clock::now() + timeout;
  auto last = Clock::now();
  for (;;) {
    auto now = Clock::now();
    if (now - last >= quiet) return true;
    if (outputEnded_ || master_ < 0 || now >= deadline) return false;
    uint64_t before = bytesRead_;
    Pump(int(std::min(MsUntil(last + quiet), MsUntil(deadline))));
    if (bytesRead_ != before) last = Clock::now();
  }
}

// Returns whether the exit code is known. A death by signal is stored as a shell reports it:
// SIGTERM, 15, gives 143. A stopped child does not count as ended, as WUNTRACED is not passed.
bool TerminalSession::Reap(bool block) {
  if (pid_ <= 0 || exitCode_) return exitCode_.has_value();
  int status = 0;
  pid_t r;
  do { r = waitpid(pid_, &status, block ? 0 : WNOHANG); } while (r < 0 && errno == EINTR);
  if (r == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exitCode_.has_value();
}

bool TerminalSession::Running() { return pid_ > 0 && !Reap(false); }

std::optional<int> TerminalSession::WaitForExit(Millis timeout) {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = Clock::now() + timeout;
  // No descriptor tells of the end of a child: look at it between reads,
  // at most every 20 ms.
  while (!Reap(false)) {
    if (Clock::now() >= deadline) return std::nullopt;
    int wait = std::min(MsUntil(deadline), 20);
    // Reading goes on during the wait, since a child blocked on a full terminal buffer would never
    // exit. Once the output has ended Pump returns at once, and the empty poll keeps the loop from
    // spinning.
    if (!Pump(wait)) poll(nullptr, 0, wait);
  }
  // What it wrote last is still in the terminal's buffer.
  auto drainDeadline = std::min(deadline, Clock::now() + Millis(2000));
  while (!outputEnded_ && Clock::now() < drainDeadline) {
    // clang-format off
    struct pollfd p{master_, POLLIN, 0};
    // clang-format on
    if (poll(&p, 1, std::min(MsUntil(drainDeadline), 200)) <= 0) break;
    Pump(0);
  }
  dirty_ = true;
  Snapshot();
  return exitCode_;
}

}  // namespace e2e
