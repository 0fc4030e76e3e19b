// A shell's job control in the smallest form, for the tests of Ctrl-Z and
// of the terminal's modes: it runs the program as a foreground job in a
// process group of its own (so that a stop is a real stop, as under a
// login shell) and says on the terminal what it sees.
#pragma once

namespace e2e {

// Lines the shell writes on the terminal. While the job stands stopped it
// writes kStopped and a verdict on the terminal's modes, then reads a line
// (the user's "fg") and continues the job; at the job's end it writes
// kEnded, the exit code (128 + n for signal n) and the verdict, and ends
// with the same code. The verdict compares the modes with those found
// before the job started, as `stty -g` would.
inline constexpr const char* kStopped = "[job stopped]";
inline constexpr const char* kEnded = "[job ended:";
inline constexpr const char* kModesKept = "modes as before";
inline constexpr const char* kModesChanged = "modes CHANGED";

// In the child of forkpty, instead of execve.
[[noreturn]] void RunAsJob(const char* binary, char* const argv[], char* const envp[]);

}  // namespace e2e
