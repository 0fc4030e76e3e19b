// The presenter for standard output that is no terminal: console text
// goes out as UTF-8 lines (so that `PIVARA /? | less` works), keys come
// from the terminal keys (-1: none).
#pragma once

namespace platform::host {

void StartPlainText(int keys, bool utf8Input);

}  // namespace platform::host
