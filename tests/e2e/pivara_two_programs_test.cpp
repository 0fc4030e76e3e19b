// Two real PIVARA processes on one event file, each in a terminal of its
// own: while the first holds the file (its event text editor is open), a
// second editor shows the error report of the sharing violation and ends
// with 32, --import-text ends with its one line and 1, and neither changes
// the file; once the first has let go, both work again. A program without
// locks that renames a copy over the file the text editor holds makes the
// editor's store fail with 32 rather than go into the file renamed away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

class PivaraTwoPrograms : public PivaraSession {
 protected:
  // Another program in a terminal of its own, in the scratch directory.
  std::unique_ptr<TerminalSession> Second(std::vector<std::string> args) {
    auto second = std::make_unique<TerminalSession>();
    Options options;
    options.args = std::move(args);
    options.workDir = dir.string();
    EXPECT_TRUE(second->Start(PIVARA_BINARY, options)) << second->Error();
    return second;
  }
};

TEST_F(PivaraTwoPrograms, WhileOneHoldsTheFileTheOthersFailWithTheirReportAndChangeNothing) {
  const std::string records =
      RecordBytes({"Erstes Ereignis"}) + RecordBytes({"Zweites Ereignis"}) + RecordBytes({"Drittes Ereignis"});
  Write("EVENTS.DAT", records);
  Write("EVENTS.TOML", "[[event]]\nactive = true\ntext = [\"Aus dem Text\"]\n");
  ASSERT_TRUE(StartPivara({"events.dat"})) << term->Snapshot().Dump();
  term->SendKey("Enter");
  ASSERT_TRUE(TextEditorOpen()) << term->Snapshot().Dump();

  auto editor = Second({"events.dat"});
  ASSERT_TRUE(editor->WaitForText("Fatal-Error #32")) << editor->Snapshot().Dump();
  EXPECT_TRUE(editor->Snapshot().Contains("[ Unbekannter Fehler ]")) << editor->Snapshot().Dump();
  editor->SendKey("Enter");
  EXPECT_EQ(editor->WaitForExit(), 32);

  auto import = Second({"--import-text", "EVENTS.TOML", "EVENTS.DAT", "--force"});
  EXPECT_EQ(import->WaitForExit(), 1);
  // One line, wrapped by the terminal's 80 columns.
  EXPECT_TRUE(
      import->Snapshot().Contains("PIVARA: cannot write EVENTS.DAT: in use or changed by another program (DOS e"))
      << import->Snapshot().Dump();
  EXPECT_TRUE(Read("EVENTS.DAT") == records) << "nothing changed";

  // The first goes on: it stores the text and deletes its record.
  term->SendKey("Esc");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.Text(6, 13, 70) != Repeat("▒", 70); }))
      << term->Snapshot().Dump();
  term->SendKey("Del");
  ASSERT_TRUE(Shows("Diesen Datensatz wirklich löschen (j/N) ? ")) << term->Snapshot().Dump();
  term->Send("j");
  ASSERT_TRUE(Shows("1/2 (AKTIV)")) << term->Snapshot().Dump();
  Quit();
  EXPECT_TRUE(Read("EVENTS.DAT") == records.substr(kRecord)) << Read("EVENTS.DAT").size() / kRecord << " records";

  // The file let go of, the others work.
  auto after = Second({"--import-text", "EVENTS.TOML", "EVENTS.DAT", "--force"});
  EXPECT_EQ(after->WaitForExit(), 0) << after->Snapshot().Dump();
  EXPECT_EQ(Read("EVENTS.DAT").size(), kRecord);
  ASSERT_TRUE(StartPivara({"events.dat"})) << term->Snapshot().Dump();
  ASSERT_TRUE(Shows("1/1 (AKTIV)")) << term->Snapshot().Dump();
  Quit();
}

TEST_F(PivaraTwoPrograms, AFileRenamedOverTheOneTheTextEditorHoldsGetsNoEditAndTheEditorSays32) {
  const std::string records = RecordBytes({"Erstes Ereignis"}) + RecordBytes({"Zweites Ereignis"});
  Write("E.DAT", records);
  ASSERT_TRUE(StartPivara({"e.dat"})) << term->Snapshot().Dump();
  term->SendKey("Enter");
  ASSERT_TRUE(TextEditorOpen()) << term->Snapshot().Dump();
  term->Send("verloren?");
  ASSERT_TRUE(term->WaitForText("verloren?")) << term->Snapshot().Dump();

  std::string replace = "cd '" + dir.string() + "' && cp E.DAT n && mv n E.DAT";
  ASSERT_EQ(std::system(replace.c_str()), 0);
  term->SendKey("Esc");
  ASSERT_TRUE(term->WaitForText("Fatal-Error #32")) << term->Snapshot().Dump();
  term->SendKey("Enter");
  EXPECT_EQ(term->WaitForExit(), 32);
  EXPECT_TRUE(Read("E.DAT") == records) << "the copy untouched";
}

}  // namespace
}  // namespace e2e
