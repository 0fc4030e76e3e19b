// doordemo: a door for today's BBS software, to try the door library (and
// a door set-up) with a real caller.
#include <csignal>
#include <cstdio>

#include "door/door_core.h"
#include "door/remote_start.h"
#include "door/system_log.h"
#include "doordemo/demo.h"
#include "doordemo/options.h"
#include "doordemo/setup.h"
#include "doordemo/sysop_shell.h"
#include "platform/drivers/fossil.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"
#include "platform/host/terminal.h"
#include "platform/host/unattended.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "runtime/program_options.h"
#include "strutil/strutil.h"

namespace {

doordemo::Options options;
doordemo::Setup setup;
rt::ExitProcType previousExitProc = nullptr;

// A door that the host ended (SIGTERM, SIGHUP) hung up its caller first;
// the log says why he was let go.
void SayEndSignal() {
  rt::ExitProc = previousExitProc;
  if (int sig = platform::host::EndSignal())
    door::LogLine(std::string("DOORDEMO left on ") + (sig == SIGTERM ? "SIGTERM" : "SIGHUP") + ", back to the BBS");
}

// A listening door shows where it listens until its caller comes; Esc ends
// the wait.
void WaitForCaller() {
  rt::WriteLn("DOORDEMO is waiting for a telnet caller on " + setup.config.line.address + ":" +
              std::to_string(setup.listenPort) + " (Esc ends)");
  for (;;) {
    platform::PresentNow();
    // The wait comes in short turns, so the screen is refreshed and Esc noticed between them.
    if (platform::FossilWaitForCaller(100)) break;
    // KeyPressed is asked first because ReadKey alone would block and hold up the caller.
    if (rt::KeyPressed() && rt::ReadKey() == 27) rt::Halt(0);
  }
  rt::ClrScr();
}

void Body() {
  std::string error;
  if (!doordemo::Prepare(options, setup, error)) {
    std::fprintf(stderr, "doordemo: %s\n", error.c_str());
    rt::Halt(2);
  }
  if (setup.unattended) {
    platform::host::StartUnattended();
  } else {
    platform::host::StartTerminal();
    // A sysop's screen nobody can see answers no key: the door ends before
    // it writes the log and the BBS's files.
    platform::EndIfNoKeysCanCome();
  }
  strutil::StrUtilInit();
  door::DoorInit();
  doordemo::InstallSysopShell();
  if (setup.config.line.kind == door::RemoteLine::Listen) WaitForCaller();
  setup.config.inactivityHook = doordemo::InactivityHook;
  setup.config.minuteHook = doordemo::MinuteHook;
  door::StartRemoteMode(setup.config);
  for (const std::string& note : setup.passedOver) door::LogLine(note);
  previousExitProc = rt::ExitProc;
  rt::ExitProc = SayEndSignal;
  doordemo::RunDemo();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string refusal;
  options = doordemo::ReadOptions(args, refusal);
  if (!refusal.empty()) {
    std::fprintf(stderr, "doordemo: %s\n", refusal.c_str());
    return rt::RefusedCommandLine;
  }
  // Help and version are answered before RunProgram, so they need no terminal, directory or drop
  // file.
  if (options.help) return doordemo::ShowHelp();
  if (options.version) return rt::ShowVersion("doordemo", doordemo::Version);
  return rt::RunProgram(argc, argv, Body);
}
