// The editor of the eight text lines of one event: all eight shown as a
// block of fields, Up/Down/Enter move between them, Esc stores the record.
#pragma once
#include <cstdint>

namespace editor {

// The pad character of the text lines: the medium shade.
constexpr char EventTextPad = char(177);

// Edits the lines of record n and writes the record back when the user
// leaves with Esc, the only way out; every byte from offset 568 on is
// written as it was read. The event file stays open meanwhile. Shows the
// cursor while it runs; redrawing the record view is the caller's task.
void EditEventText(int32_t n);

// Enter and ALT-E of the main loop: the text of the current record, then
// the record view.
void EditCurrentEventText();

}  // namespace editor
