// Import: appends all records, or the marked ones, of another event file to
// the event file in use.
#pragma once

namespace editor {

// Asks for the file name (12 characters; Esc or nothing typed ends the
// dialog at once) and for (A)lle or (M)arkierten, reports a missing file,
// then appends the records with a counter and a progress bar. Existing
// records and the current record never change. The event file given as its
// own import file is copied once. The screen is left for the record view
// to paint over.
void ImportRecords();

// ALT-I of the main loop: the import, then the record view.
void ImportIntoEventFile();

}  // namespace editor
