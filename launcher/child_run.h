// Running a child program: with the program swapped out to the medium
// that the swap flags allow, or, for a pipe, plainly through DOS EXEC.
#pragma once
#include <cstdint>
#include <string>

#include "launcher/redirections.h"

namespace launcher {

// Runs Program (its full path) with Parameters as its command tail while
// the program's memory lies on a swap medium, with standard input, output
// and error redirected as names says. The result as the launcher reports
// it: TTcch for a child that ran, 01nnh for no medium, 03nnh for a failed
// EXEC, 05nnh for a failed swap-out, 06nnh for a failed redirection. When
// it returns, memory, heap, open files, the handle table, the interrupt
// vectors and the current directories are as before the call.
uint16_t SwapAndRun(const std::string& Program, const std::string& Parameters, uint16_t SwapFlags,
                    const Redirections& names);

// Runs Program with Parameters through DOS EXEC without swapping, the run
// time's interrupt vectors given back meanwhile. The result is the EXEC's
// DOS error code, 0 when it worked; the child's exit code is not reported.
uint16_t RunWithoutSwapping(const std::string& Program, const std::string& Parameters);

}  // namespace launcher
