// The redirections of a command line: "<" for standard input, ">" and ">>"
// for standard output, ">&" and ">&>" for standard error. They are taken
// out of the parameters; each file name goes to the heap as a
// length-prefixed string followed by a zero byte, with a leading ">" when
// the file is to be appended to.
#pragma once
#include <cstddef>
#include <string>

#include "platform/hardware/memory.h"

namespace launcher {

// The characters that end a file name in COMSPEC and in a redirection:
// ; , = + / " [ ] | < > blank and tab.
bool IsDelimiter(char c);
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Heap copies of the three names; a null pointer where there is none.
struct Redirections {
  platform::FarPtr InName, OutName, ErrName;
};

// Takes every redirection out of parameters, from position on (the first
// "<" or ">", counted from 0). False for an empty file name, a handle
// redirected twice, or no heap memory for a name; the names taken so far
// stay in names for FreeRedirections.
bool ParseRedirections(std::string& parameters, std::size_t position, Redirections& names);

// The name as stored (with its ">" marker), and the heap given back.
std::string RedirectionName(platform::FarPtr name);
void FreeRedirections(Redirections& names);

}  // namespace launcher
