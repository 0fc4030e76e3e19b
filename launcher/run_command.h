// The program launcher: runs the command interpreter or another program
// from inside the editor, with the program's memory swapped out while the
// child runs. Nothing is shown on the screen; one 16-bit result tells how
// it went.
#pragma once
#include <cstdint>
#include <string>

namespace launcher {

// Full path of the command interpreter, empty until first determined, then
// kept for the rest of the run; and the options that followed its name in
// COMSPEC, with one trailing blank when not empty.
extern std::string ComSpec;
extern std::string ComSpecArgs;
// The result of the last RunCommand.
extern uint16_t LauncherResult;

// Result codes besides those of a child that ran (TTcch: TT how it ended,
// cc its exit code).
constexpr uint16_t HeapTooSmall = 0x0008;
constexpr uint16_t ProgramNotFound = 0x0200;  // + the path analysis's error
constexpr uint16_t InterpreterUnknown = 0x0207;
constexpr uint16_t FaultyRedirection = 0x0600;
// A command tail longer than DOS can hand a program: nothing runs, rather
// than a shortened line.
constexpr uint16_t CommandLineTooLong = 0x0700;
constexpr std::size_t MaxCommandTail = 126;

// Once at program start: forgets the interpreter path.
void LauncherInit();

// Runs a command line: the interpreter alone for an empty line, a program
// directly, or anything else through the interpreter with "/C ".
uint16_t RunCommand(const std::string& CommandLine);
// Runs one program with swapping; Program may be empty (the interpreter),
// a bare name or a path.
uint16_t ExecProgram(std::string Program, std::string Parameters, uint16_t SwapFlags);
// Fills ComSpec and ComSpecArgs from COMSPEC (else COMMAND.COM found in the
// current directory or along PATH) unless ComSpec is set already.
void DetermineInterpreter();
// A COMSPEC value split as DetermineInterpreter splits it: the
// interpreter's file name up to the first delimiter, and the options from
// there on; blanks and tabs in front of either dropped.
void SplitInterpreter(std::string Value, std::string& Name, std::string& Options);

}  // namespace launcher
