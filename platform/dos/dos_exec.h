// EXEC (interrupt 21h function 4B00h) of host programs, and the return
// code of the last child (4Dh). The DOS path leads to a host file, which
// must be executable; Z:\COMMAND.COM runs the host's shell through the
// interpreter the drivers install (platform/drivers/command_com.h). The command tail becomes the argument list as a
// DOS C run time splits it, the environment block the child's environment
// (PATH and the temporary directories in host form again), and handles 0
// to 2 of the job file table in force its standard input, output and
// error. While the child runs it owns the largest free block of
// conventional memory, which is filled with a pattern as a real child
// would overwrite it; with less free than the profile's EXEC minimum the
// call fails with 8. The terminal is handed to the child and taken back
// (the presenter's Suspend and Resume). On the host the process itself
// stays resident meanwhile.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/hardware/memory.h"

namespace platform {

// The parameter block at ES:BX: environment segment (0 = a copy of the
// running program's), far address of the command tail (length byte, text,
// carriage return), far addresses of FCB 1 and FCB 2.
constexpr uint16_t ExecParameterBlockSize = 14;

// DS:DX the zero-terminated program path, ES:BX the parameter block.
// Errors: 2 no such file, 3 no such directory, 5 not executable or a
// directory, 8 not enough memory, 11 a file the host cannot run, and the
// drive's errors (15, 21).
DosResult Int21_4B00_Exec(FarPtr path, FarPtr parameterBlock);

// AH how the last child ended (0 normal, 1 ended by a signal such as
// SIGINT, counted as Ctrl-C; AL is then 0), AL its exit code. Read once:
// DOS answers 0 afterwards.
uint16_t Int21_4D_ReturnCode();

// Whoever owns the host's signals and terminal (platform/host/
// terminal_modes.h) is told of every child: Starting before it is started,
// Started with its process id once it runs, Ended once it has ended in
// whatever way, before anything else happens. A child run holds the
// program's end (an ending signal waits for the child's end); Hold and
// Release hold it longer, nested. Stopped is told of a child that stopped
// (SIGSTOP, SIGTSTP, a read from a terminal it does not hold) and must see
// to it going on, as a shell continues its foreground job; without a
// watch it is continued.
struct ChildWatch {
  void (*Starting)();
  void (*Started)(int pid);
  void (*Ended)();
  void (*Hold)();
  void (*Release)();
  void (*Stopped)(int pid);
};
void SetChildWatch(const ChildWatch* watch);
// For a step that must not be cut short (the launcher while the program's
// memory lies on a swap medium, the rebuild of a deletion): an ending
// signal that comes meanwhile takes its course at the release, once the
// program is whole again.
void HoldProgramEnd();
void ReleaseProgramEnd();

// The bytes a child's memory is filled with while it runs.
uint8_t ChildPatternByte(uint32_t offset);

// The interpreter of drive Z: turns a command tail into the host
// arguments that run it; without one, Z:\COMMAND.COM is not found.
using Interpreter = std::vector<std::string> (*)(std::string_view tail);
void SetInterpreter(Interpreter arguments);

// Power-on: no child has run, no interpreter is installed.
void ResetExec();

}  // namespace platform
