// launch: runs one command line through the program launcher on the
// virtual PC, as the editor's DOS shell runs the interpreter: the program's
// memory swapped out meanwhile, the child on this terminal. Then the
// launcher's result as four hexadecimal digits on a line of its own.
//   launch "DIR /W"      launch "C:\UTIL\LIST.COM README.TXT"      launch ""
// The arguments are joined by blanks into the one command line.
#include <cstdio>
#include <string>

#include "launcher/run_command.h"
#include "runtime/program_end.h"

namespace {

void LaunchBody() {
  launcher::LauncherInit();
  std::string line;
  for (int i = 1; i <= rt::ParamCount(); ++i) {
    if (i > 1) line += ' ';
    line += rt::ParamStr(i);
  }
  uint16_t result = launcher::RunCommand(line);
  std::printf("%04X\n", result);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) { return rt::RunProgram(argc, argv, LaunchBody); }
