// A program in a pseudo-terminal, seen through a terminal emulator
// (libvterm): what a user at an xterm would see and type.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

using Millis = std::chrono::milliseconds;
// Long enough for a sanitizer build on a busy machine; a passing test never
// waits this long.
constexpr Millis DefaultTimeout{10000};

// A colour as the terminal holds it: the default colour, an index into the
// terminal's palette (0-15 the ANSI colours, 16-255 the xterm cube and
// ramp), or direct RGB.
struct Colour {
  enum Kind : uint8_t { Default, Indexed, Rgb } kind = Default;
  uint8_t index = 0;
  uint8_t r = 0, g = 0, b = 0;

  static Colour Palette(uint8_t i) { return {Indexed, i, 0, 0, 0}; }
  static Colour Direct(uint8_t r, uint8_t g, uint8_t b) { return {Rgb, 0, r, g, b}; }
  bool operator==(const Colour&) const = default;
};
std::string Describe(const Colour& c);

struct Cell {
  char32_t ch = U' ';  // an empty cell reads as a blank
  Colour fg, bg;
  bool bold = false, blink = false, reverse = false, underline = false;
};

// The characters of UTF-8 text, as code points; a malformed byte is U+FFFD,
// which never matches a cell.
std::u32string CodePoints(std::string_view utf8);
inline std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Position {
  int x = 0, y = 0;  // 1-based column and row
  bool operator==(const Position&) const = default;
};

// The terminal at one moment.
struct Screen {
  int cols = 0, rows = 0;
  std::vector<Cell> cells;  // row by row
  Position cursor;
  bool cursorVisible = true;
  bool altScreen = false;              // the program switched to the alternate screen
  bool applicationCursorKeys = false;  // DECCKM: cursor keys send Esc O x
  Colour penFg, penBg;                 // what text written now would get

  const Cell& At(int x, int y) const { return cells[size_t((y - 1) * cols + (x - 1))]; }
  std::string Row(int y) const;  // UTF-8, trailing blanks removed
  std::string Text(int x, int y, int length) const;
  // First place the UTF-8 text starts at, scanning row by row.
  std::optional<Position> Find(std::string_view utf8) const;
  bool Contains(std::string_view utf8) const { return Find(utf8).has_value(); }
  // The rows that hold anything, in order.
  std::vector<std::string> Lines() const;
  // Every row and the cursor, for failure messages.
  std::string Dump() const;
};

struct Options {
  std::vector<std::string> args;
  // Added to (or replacing in) the environment of the test. TERM is
  // xterm-256color and LC_ALL C.UTF-8 unless set here.
  std::map<std::string, std::string> env;
  // Removed from the environment. COLORTERM, LINES and COLUMNS always are,
  // so that the test's own terminal does not leak in.
  std::vector<std::string> unset;
  std::string workDir;  // empty: the test's own
  int cols = 80, rows = 25;
  // Run as the job of a shell with job control (job_shell.h), so that
  // Ctrl-Z stops it; the shell reports on the terminal.
  bool jobControl = false;
  bool ignoreHangUp = false;  // SIGHUP ignored, as under nohup
  // Non-empty: standard error goes into this file, not to the terminal.
  std::string stderrPath;
};

class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();  // kills the program if it still runs
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Starts the program; false (and why in Error()) when it cannot.
  bool Start(const std::string& binary, const Options& options = {});
  const std::string& Error() const { return error_; }

  // Bytes as the terminal would send them for typed keys.
  void Send(std::string_view bytes);
  // A named key of the xterm table (xterm_keys.h), in the cursor-key mode
  // the program has set.
  void SendKey(std::string_view name);
  // The user resizes the terminal window: the program gets SIGWINCH.
  void Resize(int cols, int rows);
  // The user closes the terminal window: the program's terminal hangs up.
  void CloseTerminal();
  // A signal to the terminal's foreground process group (the job).
  void SignalForeground(int sig);
  // The terminal's foreground process group now; -1 once it is closed.
  pid_t ForegroundGroup() const;
  // The process started: the program, or the job shell with jobControl.
  pid_t Pid() const { return pid_; }

  // The screen now, after everything the program has written so far.
  const Screen& Snapshot();
  // Polls the program's output until the screen satisfies the condition or
  // the deadline passes; returns whether it did.
  bool WaitFor(const std::function<bool(const Screen&)>& condition, Millis timeout = DefaultTimeout);
  bool WaitForText(std::string_view utf8, Millis timeout = DefaultTimeout);
  // Waits until the program has written nothing for `quiet`, so that a
  // snapshot shows a whole picture and not one being drawn.
  bool WaitForQuiet(Millis quiet = Millis(250), Millis timeout = DefaultTimeout);

  bool Running();
  // Waits for the end of the program and reads everything it wrote.
  // Returns the exit code, 128 + n for a program killed by signal n, or
  // nothing when the deadline passed.
  std::optional<int> WaitForExit(Millis timeout = DefaultTimeout);

  int Bells() const { return bells_; }

 private:
  bool Pump(int timeoutMs);  // reads output once; false at end of output
  void Feed(const char* bytes, size_t n);
  void TrackModes(const char* bytes, size_t n);
  bool Reap(bool block);

  VTerm* vt_ = nullptr;
  VTermScreen* vscreen_ = nullptr;
  VTermState* vstate_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  bool outputEnded_ = false;
  bool dirty_ = true;
  Screen screen_;
  std::string error_;
  int bells_ = 0;
  uint64_t bytesRead_ = 0;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  bool appCursor_ = false;
  std::string pendingCsi_;  // an unfinished private mode sequence
  friend struct SessionCallbacks;
};

}  // namespace e2e
