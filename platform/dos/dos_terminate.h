// Interrupt 21h function 4Ch: the running program ends at once with an
// exit code, without anything of the program itself running any more (its
// exit procedures lie in memory that may already be gone). On the host the
// process ends: the presenter gives the terminal back and the code becomes
// the process's exit status.
#pragma once
#include <cstdint>

namespace platform {

[[noreturn]] void Int21_4C_Terminate(uint8_t code);

// Tests: what a termination does instead of ending the process. The
// handler must not return (it throws); null puts the host's end back.
using TerminateHandler = void (*)(uint8_t code);
void SetTerminateHandler(TerminateHandler handler);

}  // namespace platform
