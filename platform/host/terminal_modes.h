// The host terminal's modes: raw input while the program runs, the modes
// found at start given back around a child, at the end and on a fatal
// signal; and noticing a resized terminal.
#pragma once
#include <string>

namespace platform::host {

// Keys byte by byte, no echo, no signals from the keyboard (Ctrl-C is a
// key), no flow control; output processing stays. The modes found the
// first time are kept. False if fd is no terminal.
bool EnterRawMode(int fd);
// Back to the kept modes (raw again with EnterRawMode).
void LeaveRawMode();

// Written to fd on a fatal signal, after the modes are given back: undoes what
// the display switched on (attributes, hidden cursor, alternate screen).
void SetRestoreText(int fd, const std::string& text);

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crash signals give the terminal
// back before they take their course; SIGWINCH calls onResize (from the
// handler: it must be signal-safe). Installs once.
void InstallTerminalSignals(void (*onResize)());

}  // namespace platform::host
