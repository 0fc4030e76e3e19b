// What the tests of the editor's dialogs share: the main screen on the
// middle one of three records, keys scripted on top.
#pragma once
#include <string>
#include <vector>

#include "editor/event_file.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "platform/bios/keyboard.h"
#include "platform/host/headless.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/key_script.h"

namespace editortest {

// A copy of r with one change.
inline editor::EventRecord With(editor::EventRecord r, void (*change)(editor::EventRecord&)) {
  change(r);
  return r;
}

class DialogTest : public EditorTest {
 protected:
  // Record 1 (counted from 0) of three is r and on the screen; no key waits.
  void Start(const editor::EventRecord& r) {
    platform::host::ClearScript();
    platform::FlushKeyboard();
    records = {Record({"Vorher"}), r, Record({"Nachher"}, 0)};
    UseEventFile(Bytes(records));
    editor::DrawMainScreen();
    editor::ShowRecord(1);
  }
  std::string RecordOnDisk(int n) const { return EventFileBytes().substr(size_t(n) * 1085, 1085); }
  // The file as it should be when record 1 became r.
  std::string FileWith(const editor::EventRecord& r) const { return Bytes({records[0], r, records[2]}); }

  std::vector<editor::EventRecord> records;
};

}  // namespace editortest
