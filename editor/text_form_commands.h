// PIVARA --export and --import-text: the text form of an event file to
// standard output and from a text file, without the full screen. A failure
// ends the program with one line on standard error and exit code 1.
#pragma once
#include <string>
#include <string_view>

namespace editor {

constexpr int TextFormCommandFailed = 1;
// An event file named PIVARA.TMP, refused as the editor refuses it.
constexpr int RefusedRebuildFileName = 100;

// Where an export's text goes: standard output, or what a test watches.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // False when the text could not be written; errno says why.
  virtual bool Write(std::string_view text) = 0;
  // Takes back all that was written, where that can be done (a file, not
  // a pipe), so that the text can be written anew.
  virtual bool TakeBack() = 0;
};

// Writes the whole event file (DOS name) as text to standard output, or
// to sink. A trailing piece shorter than a record is left out, and said
// so on standard error: the editor does not see it either. A file without
// any whole record has no text (the text of an event file holds at least
// one event), and is refused.
//
// The file is read a few records at a time, without DOS's sharing locks,
// as cat reads it: an editor beside the export goes on working. A text
// is one state of the file: when another program wrote to the file while
// it was read, the file is read again where the text can be taken back,
// and the export fails saying so where it cannot.
void ExportEventFile(const std::string& eventFile);
void ExportEventFile(const std::string& eventFile, TextSink& sink);

// Writes the event file from the text file, both DOS names: through the
// rebuild file beside it, put on the disk, then renamed. The text is read
// once, each table checked and written as it comes; a mistake anywhere
// discards the rebuild file, and the event file stays as it was. The text may also
// be "-" (standard input), a pipe or a device; the event file is a file
// of DOS's, never named PIVARA.TMP. A text with a mistake, or an existing
// event file without replaceExisting, writes nothing.
void ImportEventText(const std::string& textFile, const std::string& eventFile, bool replaceExisting);

}  // namespace editor
