#include "doordemo/sysop_shell.h"

#include "door/door_core.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "door/system_log.h"
#include "launcher/run_command.h"
#include "launcher/swap_media.h"
#include "runtime/console.h"
#include "strutil/strutil.h"

namespace doordemo {

namespace {

bool inShell = false;

// Alt-J: the library's shell, marked so that the swapping hook knows the
// program it runs is the sysop's interpreter.
void SysopShell(uint8_t code) {
  inShell = true;
  door::SysopShell(code);
  inShell = false;
}

}  // namespace

void InstallSysopShell() {
  launcher::LauncherInit();
  door::ShellSwaps = true;
  door::ShellEnterText = "\r\n`A14:The sysop has gone to DOS for a moment, please wait ...\r\n";
  door::ShellReturnText = "`A14:The sysop is back.\r\n";
  door::SwapExecHook = RunSwappedOut;
  door::HotKeys[36] = SysopShell;
  // The keys doordemo serves: no chat, no user editor, pages 6 and 7 empty.
  door::StatusHelpLines = {"ALT: [J]Dos shell [H]angup [L]ockOut [N]extOn [G]Line noise [Q]uit to BBS",
                           "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F5]=Stats"};
}

void RunSwappedOut(const std::string& program, const std::string& parameters) {
  if (inShell) {
    // On the sysop's cleared screen, above the prompt: the way back. The
    // caller was told already.
    bool muted = door::RemoteMuted;
    door::RemoteMuted = true;
    rt::WriteLn(ShellHint);
    door::RemoteMuted = muted;
  }
  uint16_t flags = launcher::SwapToEms | launcher::SwapToXms | launcher::SwapToFile | launcher::NoPreallocOnNetwork |
                   launcher::HiddenSwapFile;
  // A program named with its directory prefers XMS, one found along PATH
  // EMS, as RunCommand has it.
  if (program.find('\\') != std::string::npos) flags |= launcher::XmsFirst;
  uint16_t result = launcher::ExecProgram(program, parameters, flags);
  if (result != 0)
    door::LogLine("Sysop's program " + program + " ended with launcher result " +
                  strutil::HexByte(uint8_t(result >> 8)) + strutil::HexByte(uint8_t(result)));
}

}  // namespace doordemo
