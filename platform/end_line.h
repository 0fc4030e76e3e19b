// The one line a program leaves on standard error at its end (the plain
// words after an error report), kept where a signal handler can write it:
// every way out writes it once, after the terminal is given back, whether
// the program ends normally or by a signal.
#pragma once
#include <string_view>

namespace platform {

// The last one given counts; empty takes it back.
void SetEndLine(std::string_view line);
// Writes the line with a line end to standard error, once. Signal-safe.
void WriteEndLine();

}  // namespace platform
