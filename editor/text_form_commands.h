// PIVARA --export and --import-text: the text form of an event file to
// standard output and from a text file, without the full screen. A failure
// ends the program with one line on standard error and exit code 1.
#pragma once
#include <string>

namespace editor {

constexpr int TextFormCommandFailed = 1;
// An event file named PIVARA.TMP, refused as the editor refuses it.
constexpr int RefusedRebuildFileName = 100;

// Writes the whole event file (DOS name) as text to standard output. A
// trailing piece shorter than a record is left out, and said so on
// standard error: the editor does not see it either. A file without any
// whole record has no text (the text of an event file holds at least one
// event), and is refused.
void ExportEventFile(const std::string& eventFile);

// Writes the event file from the text file, both DOS names: through the
// rebuild file beside it, put on the disk, then renamed. The text may also
// be "-" (standard input), a pipe or a device; the event file is a file
// of DOS's, never named PIVARA.TMP. A text with a mistake, or an existing
// event file without replaceExisting, writes nothing.
void ImportEventText(const std::string& textFile, const std::string& eventFile, bool replaceExisting);

}  // namespace editor
