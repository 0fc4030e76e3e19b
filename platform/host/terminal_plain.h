// The presenter for standard output that is no terminal: console text
// goes out as UTF-8 lines (so that `PIVARA /? | less` works), keys come
// from standard input if that is a terminal.
#pragma once

namespace platform::host {

void StartPlainText(bool utf8Input);

}  // namespace platform::host
