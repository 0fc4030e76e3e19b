// The text form of the event file: any text is read without a crash and
// gives either records or one mistake at a place inside the text; the scan
// that guards the parser, and the reader, find the same whether the text
// arrives at once or in two parts; records read from a text are written as
// a text that reads back to the same bytes and writes again as the same
// text. Records of any bytes come back through their text byte for byte.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/event_file.h"
#include "editor/text_form.h"
#include "fuzz/fuzz_support.h"

namespace {

using editor::EventRecord;

std::string Where(const editor::TextFormMistake& m) {
  return std::to_string(m.line) + ":" + std::to_string(m.column) + ": " + m.what;
}

bool SameBytes(const std::vector<EventRecord>& a, const std::vector<EventRecord>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(EventRecord)) == 0);
}

// What the writer makes of records, the reader gives back, and the writer
// writes again unchanged.
void CheckWritten(const std::vector<EventRecord>& records) {
  const std::string text = editor::EventsToText(records);
  const editor::TextFormResult back = editor::EventsFromText(text);
  FUZZ_CHECK(!back.mistake, "the writer's own text is refused: " + (back.mistake ? Where(*back.mistake) : ""));
  FUZZ_CHECK(SameBytes(back.records, records), "records came back changed through their text");
  FUZZ_CHECK(editor::EventsToText(back.records) == text, "the text written again differs");
}

void CheckScanInParts(const std::string& text, std::size_t cut) {
  editor::EventTextScan whole, parts;
  whole.keepPieces = parts.keepPieces = false;
  editor::ScanEventText(whole, text);
  editor::ScanEventText(parts, std::string_view(text).substr(0, cut));
  editor::ScanEventText(parts, std::string_view(text).substr(cut));
  FUZZ_CHECK(whole.events == parts.events, "another number of tables in parts");
  FUZZ_CHECK(
      bool(whole.mistake) == bool(parts.mistake) && (!whole.mistake || Where(*whole.mistake) == Where(*parts.mistake)),
      "the scan in parts found something else");
}

// The reader fed in two parts hands over the same records and finds the
// same mistake as when it gets the text whole.
void CheckReadInParts(const std::string& text, std::size_t cut, const editor::TextFormResult& whole) {
  std::vector<EventRecord> records;
  editor::EventTextReader reader([&](const EventRecord& r) { records.push_back(r); });
  if (reader.Read(std::string_view(text).substr(0, cut))) reader.Read(std::string_view(text).substr(cut));
  const std::optional<editor::TextFormMistake> mistake = reader.End();
  FUZZ_CHECK(bool(mistake) == bool(whole.mistake) && (!mistake || Where(*mistake) == Where(*whole.mistake)),
             "the reader in parts found something else");
  FUZZ_CHECK(mistake || SameBytes(records, whole.records), "the reader in parts read other records");
}

void CheckText(const std::string& text, std::size_t cut) {
  CheckScanInParts(text, cut);
  const editor::TextFormResult got = editor::EventsFromText(text);
  CheckReadInParts(text, cut, got);
  if (got.mistake) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    FUZZ_CHECK(got.records.empty(), "records beside a mistake");
    FUZZ_CHECK(got.mistake->line >= 1 && got.mistake->line <= lines,
               "a mistake outside the text: " + Where(*got.mistake));
    FUZZ_CHECK(got.mistake->column >= 1, "a mistake before its line: " + Where(*got.mistake));
    FUZZ_CHECK(!got.mistake->what.empty(), "a mistake without words");
    return;
  }
  FUZZ_CHECK(!got.records.empty(), "a text without any event accepted");
  CheckWritten(got.records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzsupport::ByteReader in(data, size);
  if (in.Below(4) == 0) {
    // Records of any bytes, the last one filled up with zeros.
    const std::string bytes = in.Rest();
    std::vector<EventRecord> records;
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(EventRecord)) {
      EventRecord r{};
      std::memcpy(&r, bytes.data() + at, std::min(sizeof r, bytes.size() - at));
      records.push_back(r);
    }
    if (!records.empty()) CheckWritten(records);
    return 0;
  }
  const std::size_t cut = in.Byte() | std::size_t(in.Byte()) << 8;
  const std::string text = in.Rest();
  CheckText(text, std::min(cut, text.size()));
  return 0;
}
