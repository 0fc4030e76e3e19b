/*
 * Builds event records in memory, turns them into file bytes, and resets the global state of the
 * machine and the editor around a test. Records from the helpers go through Bytes into
 * UseEventFile; the test then calls an editor function or RunPivara and reads the result back from
 * the host file or from text memory. The editor works on process-wide variables, so SetUp has to
 * put them back before a test touches them.
 */
#include "tests/editor/editor_fixture.h"

#include <cstring>

#include "editor/main_loop.h"
#include "editor/startup.h"
#include "platform/dos/dos_files.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "runtime/program_end.h"

namespace editortest {

editor::EventRecord Record(std::vector<std::string> lines, uint8_t active) {
  editor::EventRecord r{};
  // Lines beyond EventTextLines are dropped, and lines not given stay empty, as the zeroed record
  // starts out.
  for (std::size_t i = 0; i < lines.size() && i < editor::EventTextLines; ++i) r.EventText[i] = lines[i];
  r.Active = active;
  return r;
}

editor::EventRecord ArticleEvent(uint8_t article, double amount, uint8_t direction) {
  editor::EventRecord r = Record({"Artikel"});
  r.Article = article;
  r.Amount = rt::Real48::FromDouble(amount);
  r.Direction = direction;
  return r;
}

editor::EventRecord CashEvent(double amount, uint8_t direction) {
  editor::EventRecord r = Record({"Konto"});
  r.Amount = rt::Real48::FromDouble(amount);
  r.Direction = direction;
  return r;
}

editor::EventRecord AdvertEvent(double item) {
  editor::EventRecord r = Record({"Werbung"});
  // The amount field carries the number of an item here, not a quantity.
  r.Amount = rt::Real48::FromDouble(item);
  r.AffectsAdvert = 1;
  return r;
}

editor::EventRecord ExtraEvent(double item) {
  editor::EventRecord r = Record({"Zusatz"});
  r.Amount = rt::Real48::FromDouble(item);
  r.AffectsExtra = 1;
  return r;
}

// Takes the record's memory image as its file image. That needs a layout without padding: sizeof r
// has to equal the 1085 bytes a record takes in the file.
std::string Bytes(const editor::EventRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

std::string Bytes(const std::vector<editor::EventRecord>& records) {
  std::string out;
  for (const auto& r : records) out += Bytes(r);
  return out;
}

std::vector<editor::EventRecord> Numbered(int n) {
  std::vector<editor::EventRecord> records;
  // The texts count from 1 but the records from 0, so index 1 holds "Ereignis 2".
  for (int i = 1; i <= n; ++i) records.push_back(Record({"Ereignis " + std::to_string(i)}));
  return records;
}

void EditorTest::SetUp() {
  testsupport::FreshMachine();  // no handle left open by a test before
  platform::SetEnvironmentProfile(platform::ProfilePlainDos());
  platform::UseHostClock();
  editor::RecordBuffer = editor::EventRecord{};
  editor::CurrentRecord = 0;
  editor::QuitRequested = false;
}

void EditorTest::TearDown() {
  platform::UseHostClock();
  rt::ResetProgramEnd();
}

void EditorTest::UseEventFile(const std::string& bytes, const std::string& name) {
  testsupport::WriteHostFile(dir.hostFile(name), bytes);
  editor::EventFileName = dir.dosFile(name);
}

std::string EditorTest::EventFileBytes(const std::string& name) const {
  return testsupport::ReadHostFile(dir.hostFile(name));
}

std::optional<int> EditorTest::RunPivara(const std::vector<std::string>& args) {
  std::vector<std::string> words{dir.hostFile("PIVARA")};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so that vector must not grow or change from here
  // on. The closing null is not part of the count passed on.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // A run that stopped at a key wait left its exit handlers installed.
  rt::ResetProgramEnd();
  try {
    return rt::RunProgram(int(words.size()), argv.data(), editor::ProgramBody);
  } catch (const platform::host::ScriptExhausted&) { return std::nullopt; }
}

std::string EditorTest::ScreenBytes() {
  return std::string(reinterpret_cast<const char*>(platform::TextMemory), platform::TextMemorySize);
}

// Works for characters of several bytes, such as ▒, which a std::string fill cannot repeat. An n
// of 0 or less gives an empty text.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Text(int x, int y, int length) { return platform::host::TextAt(x, y, length); }

}  // namespace editortest
