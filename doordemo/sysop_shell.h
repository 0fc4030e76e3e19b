// The sysop's DOS shell (Alt-J) and the programs of Alt-F1..F10 in
// doordemo: run through the launcher with the door swapped out of memory,
// so the sysop's programs get nearly all of conventional memory.
#pragma once
#include <cstdint>
#include <string>

namespace doordemo {

// After DoorInit: the swapping shell, its texts for the caller and its
// hint for the sysop, the launcher as the door's SwapExecHook, and the
// sysop's help (status page 9) naming the keys the door serves.
void InstallSysopShell();

// The hook: program (a path or a bare name) with its parameters through
// launcher::ExecProgram, with the media RunCommand takes for a program it
// runs directly. A result other than 0 (the launcher's code, see
// launcher/run_command.h) goes into the log.
void RunSwappedOut(const std::string& program, const std::string& parameters);

// What the sysop's shell shows the sysop on the cleared screen.
constexpr const char* ShellHint = "Type EXIT to return to DOORDEMO and its caller...";

}  // namespace doordemo
