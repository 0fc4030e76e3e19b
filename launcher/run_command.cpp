#include "launcher/run_command.h"

namespace launcher {

std::string ComSpec;
std::string ComSpecArgs;

void LauncherInit() { ComSpec.clear(); }

}  // namespace launcher
