// The presenter for a screen that cannot be shown (standard output is no
// terminal, or one that cannot move its cursor): console text goes out as
// UTF-8 lines, so that `PIVARA /? | less` works. It reads no keys: a wait
// for one ends the program with the message given.
#pragma once
#include <string>

namespace platform::host {

void StartPlainText(const std::string& whyNoKeys);

}  // namespace platform::host
