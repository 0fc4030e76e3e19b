// The two commands that change the number of records: Ins appends a new,
// empty, active record and opens its text; Del removes a record by
// rebuilding the whole file through a rebuild file beside it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace editor {

// Asks "Neuen Datensatz einfügen (J/n) ? " (without saving the screen; the
// record view paints over the window). On yes appends the blank record with
// Active 1, shows its number in the position line and runs the text editor
// on it. True when a record was appended.
bool InsertRecord();

// Asks "Diesen Datensatz wirklich löschen (j/N) ? " and on yes rebuilds the
// event file without record n, showing a progress bar; the screen is
// restored either way. The rebuild file is made afresh and written and
// flushed beside the event file (beside the file a link leads to) and
// then renamed over it in one step, so that a failure at any
// point leaves the event file whole (old or new, never missing). A file left
// without records becomes one blank, inactive record in the same step.
void DeleteRecord(int32_t n);

// Ins and Del of the main loop, with what follows them there: after an
// insertion the new record becomes the current one and gets its effect in
// the edit form; after a deletion the current record stays within the
// file; both end with the record view.
void InsertNewRecord();
void DeleteCurrentRecord();

}  // namespace editor
