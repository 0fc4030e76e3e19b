// The edit form: the effect of an event (an article's stock, the cash, an
// advertising item or an extra item) and its active switch, chosen through
// pop-up menus and two questions.
#pragma once
#include <cstdint>

namespace editor {

// Saves the screen and asks. At its end one kind of event is stored in
// record n (only the fields of that kind are written), or only Active is
// set, or nothing at all (Esc in a menu, an amount of 0); the screen is
// restored, the activation check runs after Status and after a cancel, and
// the record view shows record n.
void EditFlags(int32_t n);

// ALT-F of the main loop.
void EditCurrentFlags();

}  // namespace editor
