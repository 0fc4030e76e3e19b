/*
 * Edits the text lines of one event record on the screen. The record goes into the shared
 * RecordBuffer, its lines are copied to strings that the input loop changes, and Esc puts them
 * back and writes the whole record.
 */
#include "editor/event_text_editor.h"

#include <string>

#include "door/glyph_write.h"
#include "door/line_input.h"
#include "editor/event_file.h"
#include "editor/field_input.h"
#include "editor/main_loop.h"
#include "editor/record_view.h"
#include "runtime/console.h"
#include "screen/screen.h"

namespace editor {

namespace {
constexpr int kFirstColumn = 6;
constexpr int kRowAboveText = 5;  // line i is on row 5 + i
}  // namespace

void EditEventText(int32_t n) {
  screen::ShowCursor();
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::file::Read(EventFile, RecordBuffer);

  std::string lines[EventTextLines];
  for (int i = 0; i < EventTextLines; ++i) lines[i] = RecordBuffer.EventText[i].str();

  for (int i = 0; i < EventTextLines; ++i) {
    screen::SetColours(15, 4);
    rt::GotoXY(kFirstColumn, kRowAboveText + 1 + i);
    screen::WriteRepeated(EventTextPad, EventTextWidth);
    // The pad left the cursor EventTextWidth columns further right; stepping back lets the text
    // cover the start of the pad.
    rt::GotoXY(rt::WhereX() - EventTextWidth, rt::WhereY());
    door::WriteGlyphs(lines[i]);  // as the record view shows the line
  }

  int current = 1;
  uint8_t code;
  do {
    rt::GotoXY(kFirstColumn, kRowAboveText + current);
    code = door::LineInput(lines[current - 1], EventTextWidth, FieldAllowed, FieldTerminators, EventTextPad);
    if (code == FieldEndUp) {
      if (current > 1) --current;
    } else if (code == FieldEndDown) {
      if (current < EventTextLines) ++current;
    } else if (code == FieldEndEnter) {
      current = current == EventTextLines ? 1 : current + 1;
    }
  } while (code != FieldEndEsc);

  for (int i = 0; i < EventTextLines; ++i) RecordBuffer.EventText[i] = lines[i];
  // Reading moved the file position to n + 1; without this seek the following record would be
  // overwritten.
  rt::Seek(EventFile, n);
  rt::file::Write(EventFile, RecordBuffer);
  CloseEventFile();
  screen::HideCursor();
}

void EditCurrentEventText() {
  EditEventText(CurrentRecord);
  ShowRecord(CurrentRecord);
}

}  // namespace editor
