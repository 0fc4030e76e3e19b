// Program end: Halt, run-time errors and the end-of-program handler chain.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace rt {

// The end-of-program handler chain. A handler saves the value it finds in
// ExitProc when it installs itself and puts it back when it runs, so that
// the handler installed before it runs next.
using ExitProcType = void (*)();
extern ExitProcType ExitProc;

// The program's end state, read by the handlers. ErrorAddress is the
// segment:offset of the code that raised the error, relative to the
// program image, or 0 for a normal end.
extern int16_t ErrorNumber;
extern uint32_t ErrorAddress;
inline uint16_t ErrorSegment() { return uint16_t(ErrorAddress >> 16); }
inline uint16_t ErrorOffset() { return uint16_t(ErrorAddress); }
// The file whose operation raised the run-time error (its name as the
// program gave it, DOS form), empty when none did.
extern std::string ErrorFile;

// An error address as "SSSS:OOOO", four upper-case hexadecimal digits each:
// the one form every report of it uses.
std::string AddressText(uint32_t address);

// Thrown to unwind to RunProgram; programs never catch these.
struct ProgramEnd {
  int16_t code;
  uint32_t address;       // 0 for Halt
  std::string file = {};  // as ErrorFile
};

// Ends the program normally with an exit code.
[[noreturn]] void Halt(int code = 0);
// Ends the program with a run-time error; the address is the caller's.
// file: the file it concerns (as ErrorFile), if any.
[[noreturn]] void RunError(int number, std::string_view file = {});
[[noreturn]] void RunErrorAt(int number, uint32_t address);
// The same for an operation on a file (as ErrorFile names it).
[[noreturn]] void RunErrorOnFile(int number, uint32_t address, std::string_view file);
// The caller's address relative to the program image, as segment:offset.
uint32_t CodeAddress(const void* returnAddress);

// Runs a program's body and then the end of the program: the handler chain,
// the run time's own message "Runtime error N at SSSS:OOOO." when
// ErrorAddress is still set, the presenter's shutdown, then the line of
// SayAfterEnd. Returns the exit code. std::bad_alloc becomes run-time
// error 203.
int RunProgram(int argc, char** argv, void (*body)());

// One line for standard error, written once the presenter has given the
// terminal back (below what stays on it); the last one given counts. A
// signal that ends the program after it was given writes it too.
void SayAfterEnd(std::string line);

// The command line, as the language gives it: ParamStr(0) is the program's
// path in DOS form.
int ParamCount();
std::string ParamStr(int index);

// Back to the start (tests): empty chain, no error.
void ResetProgramEnd();

}  // namespace rt
