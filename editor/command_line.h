// The command line: an optional event file name or /?.
#pragma once
#include <string>
#include <string_view>

namespace editor {

// The name of the rebuild file; not accepted as the event file.
constexpr std::string_view RebuildFileName = "PIVARA.TMP";
constexpr std::string_view DefaultEventFile = "PIVARA.DAT";
// The event file name is a string of at most 255 characters.
constexpr std::size_t MaxEventFileName = 255;

// The syntax help of /?, then the end of the program with exit code 0.
[[noreturn]] void ShowSyntaxHelp();
// The refusal of the rebuild file's name, then the end with exit code 100.
[[noreturn]] void RefuseRebuildFileName();

// Looks at the first argument: /? and the bare rebuild file name end the
// program; otherwise sets EventFileName (the argument in capitals, or the
// default file in the program's directory).
void ReadCommandLine();

}  // namespace editor
