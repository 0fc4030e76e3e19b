// The DOS side of the process: its environment, its own path and its
// command line, built from the host's at start.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Builds the DOS environment from the host's: COMSPEC defaults to
// Z:\COMMAND.COM, PATH becomes ';'-separated DOS paths, TEMP defaults to the
// host's temporary directory when none of TMP, TEMP, TEMP4DOS and TMPARC is
// set. argv[0] gives the program's path.
void InitDosEnvironment(int argc, char** argv);

// "NAME=value" strings, in order.
const std::vector<std::string>& DosEnvironment();
// The value of a variable (names are case-blind), empty when unset.
std::string GetEnv(std::string_view name);

// The running program's file in DOS form, e.g. "C:\home\user\quarx\PIVARA".
std::string ProgramPathDos();

// The command line after the program name, as separate words (host form).
const std::vector<std::string>& CommandLineArgs();

}  // namespace platform
