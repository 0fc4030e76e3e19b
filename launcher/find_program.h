// Finding the program a command names: as written, with the extensions a
// DOS program may have, and along PATH.
#pragma once
#include <cstdint>
#include <string>

namespace launcher {

// Kinds of program.
constexpr int16_t NotFound = 0, DirectProgram = 1, BatchFile = 2, Interpreter = 3;
// The error of an empty name while no interpreter is known.
constexpr int16_t NoInterpreter = -7;

// 1 for a program (.COM, .EXE or any extension written), 2 for a batch file
// (.BAT, .BTM), 3 for the interpreter itself (an empty name while ComSpec
// is known), 0 when not found, -1 ... -7 when the name cannot be analysed
// (-3 also for wildcards or no file name). On success Name becomes the
// program's full path.
int16_t FindProgram(std::string& Name);
// Name + .COM, .EXE, .BAT, .BTM in this order; the first that exists
// replaces Name. The kind, or 0 with Name unchanged.
int16_t TryExtensions(std::string& Name);

// The value of an environment variable as the launcher reads it: at most
// 255 characters.
std::string EnvironmentValue(const char* name);

}  // namespace launcher
