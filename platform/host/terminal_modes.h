// The one owner of the host terminal's modes and of the signals that
// concern them, for every presenter: the modes found at start are given
// back around a child, at every end of the program (exit, fatal signal,
// hang-up) and while the program is stopped (Ctrl-Z); a resized or
// continued terminal is noticed.
#pragma once
#include <string>

namespace platform::host {

// The terminal the keys come from: standard input when it is one, else the
// process's controlling terminal (/dev/tty, as less does); -1 when there is
// none. Looked for once.
int KeyboardTerminal();

enum class KeyMode {
  // Byte by byte, no echo, no input translation, no flow control: Ctrl-C
  // and Ctrl-\ are keys. Ctrl-Z still suspends the program.
  Raw,
  // Only echo and line editing off: typed keys stay in the terminal as its
  // next reader would get them, Ctrl-C and Ctrl-Z keep their meaning.
  // Output goes out as written (no line-end translation): for a picture
  // that places the cursor itself.
  Watch,
};

// Sets the mode on fd; the modes found the first time are kept and are
// what every give-back restores. False if fd is no terminal.
bool EnterKeyMode(int fd, KeyMode mode);
inline bool EnterRawMode(int fd) { return EnterKeyMode(fd, KeyMode::Raw); }
// Back to the kept modes (until EnterKeyMode again).
void LeaveRawMode();

// Written to fd, after the modes are given back, when the program ends
// on a signal or is stopped: undoes what the presenter switched on
// (attributes, hidden cursor, alternate screen). Empty when nothing is to
// be undone. After a stop the presenter redraws (TakeContinued).
void SetRestoreText(int fd, const std::string& text);

// Installs once: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and the crash
// signals give the terminal back before they take their course (with
// endSignalsAreKeys, SIGINT, SIGTERM and SIGHUP only set TakeEndSignal);
// SIGTSTP gives it back and stops, SIGCONT takes the mode again; the end of
// the process gives it back. wake runs in the handlers of SIGWINCH, SIGCONT
// and the end signals taken as keys: it must be signal-safe.
// Around every child program (platform/dos/dos_exec.h) the keyboard's
// SIGINT and SIGQUIT are the child's; SIGTERM and SIGHUP are passed on to
// it and take their course only once it has ended and the program is
// whole again; and the terminal is ours again after it, with the modes it
// found, whatever way it ended and whatever process group it left holding
// the terminal.
void InstallTerminalSignals(void (*wake)(), bool endSignalsAreKeys = false);

// What the signals left for the main program, each reported once.
bool TakeResized();
bool TakeContinued();
int TakeEndSignal();  // the signal number, 0 for none

// The keyboard's terminal has closed (end of input, or an error on the
// line): the program ends as a hang-up ends it, even where SIGHUP is
// ignored (nohup), since no key can come any more.
[[noreturn]] void EndAsHangUp();

}  // namespace platform::host
