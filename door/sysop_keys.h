// The sysop's hot keys, registered in door::HotKeys by DoorInit. Only the
// remote key poll calls them; in local mode a hot key is an ordinary key.
// Each gets the second code of the key that called it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

void SysopQuit(uint8_t code);           // Alt-Q: back to the BBS, exit code 0
void SysopPagingOptions(uint8_t code);  // Alt-O
void SysopSecurity(uint8_t code);       // Alt-S
void SysopLineNoise(uint8_t code);      // Alt-G
void SysopHangUp(uint8_t code);         // Alt-H
void SysopShell(uint8_t code);          // Alt-J
void SysopLockOut(uint8_t code);        // Alt-L
void SysopToggleNext(uint8_t code);     // Alt-N
void SysopMoreTime(uint8_t code);       // Up: one minute more
void SysopLessTime(uint8_t code);       // Down: one minute less
void SysopFunctionKey(uint8_t code);    // Alt-F1..Alt-F10 (104..113)

// A command line with its macros replaced ("*N" the node number, "*T"
// the minutes left, ...; each value cut to 40 characters), and which of
// the macros that change how it runs occurred.
struct ExpandedCommand {
  std::string line;
  bool swaps = false;      // *M: with memory swapped out
  bool keepsPort = false;  // *H: the port stays open
  bool dropsChat = false;  // *#: the chat request goes afterwards
};
ExpandedCommand ExpandMacros(std::string_view commandLine);

// Runs a program for the sysop (shell, function keys): the drop file is
// written for it, the time stands still, the program's memory above the
// heap in use is given to it, and the drop file is read back afterwards,
// as the program may have changed it. With "*M" and a SwapExecHook the
// hook runs it (with the program swapped out), otherwise DOS EXEC does.
// When the memory cannot be taken back afterwards (a child stayed
// resident behind it), the program ends with CannotRestoreMemory.
void RunExternal(std::string_view commandLine);
constexpr uint8_t CannotRestoreMemory = 255;

}  // namespace door
