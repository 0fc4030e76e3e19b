// Z:\COMMAND.COM, the interpreter COMSPEC names by default. It stands for
// the host's shell: without parameters it runs $SHELL (else /bin/sh)
// interactively; with "/C line" it runs the line through /bin/sh -c, the
// first word turned into its host path when it names an existing DOS file,
// and a .BAT or .BTM file as "/bin/sh FILE ARGS". Options before /C (from
// COMSPEC) are accepted and ignored.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host argument list that runs a command tail (CP437, without the
// length byte and the carriage return).
std::vector<std::string> CommandComArguments(std::string_view tail);

// Power-on: EXEC runs Z:\COMMAND.COM through CommandComArguments.
void InstallCommandCom();

}  // namespace platform
