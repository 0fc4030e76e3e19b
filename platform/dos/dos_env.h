// The DOS side of the process: its environment, its own path and its
// command line, built from the host's at start. The environment lives
// where DOS keeps it, in the environment block of the arena that PSP:2Ch
// names ("NAME=value" strings ending in an empty one, then the count 1 and
// the program's path); every read and change goes there.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Remembers the program's path (argv[0]) and command line, and fills the
// environment block anew from the host's environment: COMSPEC defaults to
// Z:\COMMAND.COM, PATH becomes ';'-separated DOS paths, TEMP defaults to the
// host's temporary directory when none of TMP, TEMP, TEMP4DOS and TMPARC is
// set.
void InitDosEnvironment(int argc, char** argv);

// "NAME=value" strings of the running program's block, in order.
std::vector<std::string> DosEnvironment();
// The value of a variable (names are case-blind), empty when unset.
std::string GetEnv(std::string_view name);
// Sets a variable (an empty value removes it); false when the block has no
// room left, and the block then stays as it was.
bool SetEnv(std::string_view name, std::string_view value);

// The strings of any environment block.
std::vector<std::string> EnvironmentStrings(uint16_t segment);

// Power-on: allocates the environment block for the host's environment
// (with room to spare, at most MaxEnvironmentBytes) and fills it. Returns
// its segment.
constexpr uint32_t MaxEnvironmentBytes = 0x8000;  // DOS's limit for an environment
uint16_t LoadEnvironment();

// The running program's file in DOS form, e.g. "C:\home\user\quarx\PIVARA".
std::string ProgramPathDos();

// The command line after the program name, as separate words (host form).
const std::vector<std::string>& CommandLineArgs();

// The host form of a DOS environment string for a host program: PATH and
// the temporary directories as host paths again, everything as UTF-8.
std::string HostFormOfEnvironmentString(std::string_view dosEntry);

}  // namespace platform
