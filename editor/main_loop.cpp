#include "editor/main_loop.h"

#include "editor/dos_shell.h"
#include "editor/edit_form.h"
#include "editor/event_file.h"
#include "editor/event_list.h"
#include "editor/event_text_editor.h"
#include "editor/help_screens.h"
#include "editor/import.h"
#include "editor/insert_delete.h"
#include "editor/key_wait.h"
#include "editor/question.h"
#include "editor/record_view.h"
#include "editor/search.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "screen/screen.h"

namespace editor {

int32_t CurrentRecord = 0;
bool QuitRequested = false;
std::string LastSearchText;

namespace {
const bool mainLoopReset = platform::ResetAtPowerOn("editor/main_loop", [] {
  CurrentRecord = 0;
  QuitRequested = false;
  LastSearchText.clear();
});
}  // namespace

namespace {
using Action = void (*)();

struct KeyBinding {
  uint8_t code;
  Action action;  // null: the command of this key is not part of the editor yet
};

// Keys that move between records remember where they started and redraw
// only when the record changed.
template <void (*Move)()>
void Navigate() {
  int32_t before = CurrentRecord;
  Move();
  if (CurrentRecord != before) ShowRecord(CurrentRecord);
}

void Forward1() { StepForward(1); }
void Forward5() { StepForward(5); }
void Backward1() { StepBackward(1); }
void Backward5() { StepBackward(5); }

void MarkCurrent() {
  ToggleMark(CurrentRecord);
  ShowRecord(CurrentRecord);
}

void QuitAtOnce() { QuitRequested = true; }

void ShellThenShowRecord() {
  DosShell();
  ShowRecord(CurrentRecord);
}

constexpr KeyBinding kOrdinaryKeys[] = {
    // clang-format off
    {13, EditCurrentEventText},  // Enter: edit the event text
    {'+', Navigate<Forward1>},
    {'-', Navigate<Backward1>},
    {' ', SelectDirectly},  // direct selection, as ALT-D
    {27, ConfirmQuit},
};
// clang-format on

constexpr KeyBinding kExtendedKeys[] = {
    // clang-format off
    {59, ShowHelp},         // F1
    {60, ShowProgramInfo},  // F2
    {18, EditCurrentEventText},  // ALT-E: as Enter
    {33, EditCurrentFlags},      // ALT-F: edit the flags
    {31, SearchFromCurrent},    // ALT-S: search
    {38, ListEvents},           // ALT-L: the list of all events
    {50, MarkCurrent},      // ALT-M
    {23, ImportIntoEventFile},  // ALT-I: import
    {32, SelectDirectly},       // ALT-D: direct selection
    {36, ShellThenShowRecord},  // ALT-J: DOS shell
    {45, QuitAtOnce},       // ALT-X
    {82, InsertNewRecord},      // Ins: insert a record
    {83, DeleteCurrentRecord},  // Del: delete the record
    {71, Navigate<GoToFirstRecord>},  // Home
    {79, Navigate<GoToLastRecord>},   // End
    {73, Navigate<Forward5>},         // PgUp
    {81, Navigate<Backward5>},        // PgDn
    {72, Navigate<Forward1>},         // Up
    {77, Navigate<Forward1>},         // Right
    {80, Navigate<Backward1>},        // Down
    {75, Navigate<Backward1>},        // Left
};
// clang-format on

template <std::size_t N>
void Dispatch(const KeyBinding (&table)[N], uint8_t code) {
  for (const KeyBinding& binding : table) {
    if (binding.code != code) continue;
    if (binding.action) binding.action();
    return;
  }
}
}  // namespace

void DispatchKey(uint8_t code) { Dispatch(kOrdinaryKeys, code); }
void DispatchExtendedKey(uint8_t scan) { Dispatch(kExtendedKeys, scan); }

void StepForward(int32_t count) {
  CurrentRecord += count;
  OpenEventFile();
  int32_t last = rt::FileSize(EventFile) - 1;
  if (last < CurrentRecord) CurrentRecord = last;
  CloseEventFile();
}

void StepBackward(int32_t count) {
  CurrentRecord -= count;
  if (CurrentRecord < 0) CurrentRecord = 0;
}

void GoToFirstRecord() { CurrentRecord = 0; }

void GoToLastRecord() { CurrentRecord = EventCount() - 1; }

void ConfirmQuit() {
  screen::SaveScreen();
  OpenQuestion(21, 59, "Abfrage", "Programm wirklich beenden (J/n) ? ");
  bool yes = AskYesNo(true);
  screen::HideCursor();
  if (yes) QuitRequested = true;
  else screen::RestoreScreen();
}

void MainLoop() {
  do {
    ReleaseUntilKey();
    char key = rt::ReadKey();
    if (key == 0) DispatchExtendedKey(uint8_t(rt::ReadKey()));
    else DispatchKey(uint8_t(key));
  } while (!QuitRequested);
}

}  // namespace editor
