// Running a child program, as the language's DOS unit offers it: DOS EXEC
// with a copy of the program's environment, the child's return code, and
// the run time's interrupt vectors given back around the call. Besides,
// the program's DOS block cut back to the heap in use, so that a child
// finds the rest of memory free.
//
// Usage:
//   rt::ShrinkToHeapTop();
//   rt::SwapVectors();
//   rt::Exec("C:\\UTIL\\LIST.COM", " README.TXT");
//   rt::SwapVectors();
//   rt::GrowToHeapEnd();
//   if (rt::DosError == 0) code = rt::DosExitCode();
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rt {

// Exchanges each vector the run time took over at start (interrupt_vectors.h)
// with the value it had before: a child must not find them leading into
// the program. A second call undoes the first; without a take-over it does
// nothing.
void SwapVectors();

// The DOS error of the last Exec, 0 when the child ran.
extern uint16_t DosError;

// What DOS can hand a child: the path (without its zero) and the command
// tail (without its length byte and carriage return). Longer ones are
// refused with ExecTooLong rather than shortened, which would run
// something else than was asked.
constexpr std::size_t MaxExecPath = 127, MaxExecTail = 126;
constexpr uint16_t ExecTooLong = 13;  // DOS's "invalid data"

// Runs the program at path with commandLine as its command tail, taken as
// it stands (the blank in front of the parameters is the caller's). The
// child gets what memory DOS has free. Call WriteAllWaiting (files.h)
// before the vectors are swapped, so that the child sees every file as
// written and a failing write is reported with the program's own vectors.
void Exec(std::string_view path, std::string_view commandLine);

// How the last child ended, as DOS tells it once (21h/4Dh): AH 0 normal,
// 1 Ctrl-C, 2 critical error, 3 stayed resident; AL its exit code.
uint16_t DosExitCode();

// The program's DOS block cut back to the top of the heap in use (21h/4Ah),
// and grown again to the end of the heap. 0, or the DOS error; a failed
// call leaves the block as it was.
uint16_t ShrinkToHeapTop();
uint16_t GrowToHeapEnd();

}  // namespace rt
