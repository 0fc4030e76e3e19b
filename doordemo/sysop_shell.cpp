/*
 * Connects the door's DOS shell to the launcher. InstallSysopShell sets the door's shell switches
 * and texts and stores RunSwappedOut in SwapExecHook; a program started through that hook goes to
 * the launcher with flags that allow EMS, XMS or a file as the place to swap to.
 */
#include "doordemo/sysop_shell.h"

#include "door/door_core.h"
#include "door/status_line.h"
#include "door/system_log.h"
#include "launcher/run_command.h"
#include "launcher/swap_media.h"
#include "strutil/strutil.h"

namespace doordemo {

void InstallSysopShell() {
  launcher::LauncherInit();
  door::ShellSwaps = true;
  door::ShellEnterText = "\r\n`A14:The sysop has gone to DOS for a moment, please wait ...\r\n";
  door::ShellReturnText = "`A14:The sysop is back.\r\n";
  door::SwapExecHook = RunSwappedOut;
}

void RunSwappedOut(const std::string& program, const std::string& parameters) {
  uint16_t flags = launcher::SwapToEms | launcher::SwapToXms | launcher::SwapToFile | launcher::NoPreallocOnNetwork |
                   launcher::HiddenSwapFile;
  // A program named with its directory prefers XMS, one found along PATH
  // EMS, as RunCommand has it.
  if (program.find('\\') != std::string::npos) flags |= launcher::XmsFirst;
  uint16_t result = launcher::ExecProgram(program, parameters, flags);
  // A result of 0 leaves no log line; another is logged in hexadecimal, high byte first.
  if (result != 0)
    door::LogLine("Sysop's program " + program + " ended with launcher result " +
                  strutil::HexByte(uint8_t(result >> 8)) + strutil::HexByte(uint8_t(result)));
}

}  // namespace doordemo
