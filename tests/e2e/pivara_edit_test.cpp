// Editing in PIVARA through a pseudo-terminal: a user at a UTF-8 terminal
// types an event text with umlauts, pastes a line, and gives the event an
// effect through the edit form; the file then holds the CP437 bytes.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pc_colours.h"
#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

// Text line i (1..8) of a record as stored: its length byte and characters.
std::string StoredLine(const std::string& record, int i) {
  size_t at = size_t(71 * (i - 1));
  return record.substr(at + 1, uint8_t(record[at]));
}

class PivaraEditing : public PivaraSession {
 protected:
  // PIVARA on the named file in the test's directory, on its main screen.
  void Start(const std::string& file, const std::string& bytes = {}) {
    if (!bytes.empty()) Write(file, bytes);
    ASSERT_TRUE(StartPivara({file})) << term->Snapshot().Dump();
  }
};

TEST_F(PivaraEditing, UmlautsTypedOnAUtf8TerminalAreStoredAsCodePage437) {
  // One record whose bytes behind the text must survive the edit.
  std::string record = WithArticleEffect(RecordBytes({"Alt!"}), 4, kTwelve, 2);
  for (int i = 580; i < 779; ++i) record[size_t(i)] = char(i & 0x7F);
  Start("EVENTS.DAT", record);

  term->SendKey("Enter");
  ASSERT_TRUE(TextEditorOpen()) << term->Snapshot().Dump();
  EXPECT_TRUE(term->Snapshot().cursorVisible);
  // The dash and the euro sign have no CP437 form: refused with the bell.
  term->Send("Grüße aus Köln – 5 €!");
  ASSERT_TRUE(RowShows(6, 6, "Grüße aus Köln  5 !▒")) << term->Snapshot().Dump();
  term->SendKey("Down");
  term->Send("ÄÖÜ äöü ß é ½ ░ ╬");
  ASSERT_TRUE(RowShows(6, 7, "ÄÖÜ äöü ß é ½ ░ ╬▒")) << term->Snapshot().Dump();
  EXPECT_EQ(term->Bells(), 2);
  term->SendKey("Esc");
  // The record view again: the text over its own ░ background.
  ASSERT_TRUE(RowShows(6, 6, "Grüße aus Köln  5 !░")) << term->Snapshot().Dump();
  ASSERT_TRUE(RowShows(6, 7, "ÄÖÜ äöü ß é ½ ░ ╬░")) << term->Snapshot().Dump();
  EXPECT_FALSE(term->Snapshot().cursorVisible);

  std::string stored = Read("EVENTS.DAT");
  ASSERT_EQ(stored.size(), 1085u);
  // clang-format off
  EXPECT_EQ(StoredLine(stored, 1), "Gr\x81\xE1" "e aus K\x94ln  5 !");
  // clang-format on
  EXPECT_EQ(StoredLine(stored, 2), "\x8E\x99\x9A \x84\x94\x81 \xE1 \x82 \xAB \xB0 \xCE");
  for (int i = 3; i <= 8; ++i) EXPECT_EQ(StoredLine(stored, i), "") << "line " << i;
  EXPECT_EQ(stored.substr(568), record.substr(568)) << "bytes 568..1084";
  Quit();
}

TEST_F(PivaraEditing, ControlBytesOfAnotherProgramsLineStayInStepWhileEdited) {
  // Bell, backspace and a smiley, as only another program writes them.
  // clang-format off
  Start("EVENTS.DAT", RecordBytes({"AB\x07" "CD\x08" "E\x01" "F"}));
  // clang-format on
  ASSERT_TRUE(RowShows(6, 6, "AB•CD◘E☺F░")) << term->Snapshot().Dump();
  term->SendKey("Enter");
  ASSERT_TRUE(TextEditorOpen()) << term->Snapshot().Dump();
  ASSERT_TRUE(RowShows(6, 6, "AB•CD◘E☺F▒")) << term->Snapshot().Dump();
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.cursor == Position{15, 6}; })) << term->Snapshot().Dump();
  for (int i = 0; i < 3; ++i) term->SendKey("Left");
  term->Send("x");
  ASSERT_TRUE(RowShows(6, 6, "AB•CD◘xE☺F▒")) << term->Snapshot().Dump();
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.cursor == Position{13, 6}; })) << term->Snapshot().Dump();
  EXPECT_EQ(term->Bells(), 0) << "the bell byte is shown, not rung";
  term->SendKey("Esc");
  ASSERT_TRUE(RowShows(6, 6, "AB•CD◘xE☺F░")) << term->Snapshot().Dump();
  // clang-format off
  EXPECT_EQ(StoredLine(Read("EVENTS.DAT"), 1), "AB\x07" "CD\x08" "xE\x01" "F");
  // clang-format on
  Quit();
}

TEST_F(PivaraEditing, APastedLineObeysTheLimitsOfTheField) {
  Start("NEU.DAT");
  term->SendKey("Enter");
  ASSERT_TRUE(TextEditorOpen()) << term->Snapshot().Dump();
  // One write: the backtick and everything past 70 characters are refused.
  std::string pasted = "Eingefügt`:" + std::string(66, '-') + "ENDE";
  term->Send(pasted);
  std::string kept = "Eingefügt:" + std::string(60, '-');
  ASSERT_TRUE(RowShows(6, 6, kept)) << term->Snapshot().Dump();
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.cursor == Position{76, 6}; })) << term->Snapshot().Dump();
  // Each refusal is the field's character 7, which reaches the terminal as
  // its bell.
  EXPECT_EQ(term->Bells(), 1 + 10);
  // A pasted line break is Enter: the rest goes to the next line.
  term->Send("oben\runten");
  ASSERT_TRUE(RowShows(6, 7, "unten▒")) << term->Snapshot().Dump();
  term->SendKey("Esc");
  ASSERT_TRUE(RowShows(6, 7, "unten░")) << term->Snapshot().Dump();

  std::string stored = Read("NEU.DAT");
  EXPECT_EQ(StoredLine(stored, 1), "Eingef\x81gt:" + std::string(60, '-'));
  EXPECT_EQ(StoredLine(stored, 2), "unten");
  Quit();
}

TEST_F(PivaraEditing, ANewEventGetsItsTextAndItsEffect) {
  Start("NEU.DAT");
  ASSERT_TRUE(Shows("1/1 (NICHT AKTIV) (NEU.DAT)")) << term->Snapshot().Dump();
  term->SendKey("Alt-E");
  ASSERT_TRUE(TextEditorOpen()) << term->Snapshot().Dump();
  term->Send("Hitzewelle! Alle wollen Cola für ihre Würstchen.");
  ASSERT_TRUE(RowShows(6, 6, "Hitzewelle! Alle wollen Cola für ihre Würstchen.▒")) << term->Snapshot().Dump();
  term->SendKey("Esc");
  ASSERT_TRUE(RowShows(6, 6, "Hitzewelle!")) << term->Snapshot().Dump();
  ASSERT_TRUE(RowShows(54, 6, "░")) << term->Snapshot().Dump();

  term->SendKey("Alt-F");
  ASSERT_NO_FATAL_FAILURE(ChooseCola());
  EXPECT_TRUE(term->Snapshot().cursorVisible);
  term->Send("H");
  ASSERT_TRUE(Shows("Um wieviel (99999=ALLES) ? ·····")) << term->Snapshot().Dump();
  term->Send("12");
  ASSERT_TRUE(Shows("Um wieviel (99999=ALLES) ? 12···")) << term->Snapshot().Dump();
  term->SendKey("Enter");

  for (const Placed& v : kColaUpBy12) {
    SCOPED_TRACE(v.text);
    ASSERT_TRUE(RowShows(v.x, v.y, std::string(v.text) + " ")) << term->Snapshot().Dump();
    const Screen& s = term->Snapshot();
    EXPECT_EQ(s.At(v.x, v.y).fg, PcColour(14));
    EXPECT_EQ(s.At(v.x, v.y).bg, PcColour(1));
  }
  const Screen& s = term->Snapshot();
  for (const Placed& label : kEffectLabels) EXPECT_EQ(s.Text(label.x, label.y, int(Chars(label.text))), label.text);
  EXPECT_FALSE(s.Contains("Abfrage")) << "every window of the form is gone";
  EXPECT_FALSE(s.cursorVisible);

  std::string stored = Read("NEU.DAT");
  ASSERT_EQ(stored.size(), 1085u);
  EXPECT_EQ(StoredLine(stored, 1), "Hitzewelle! Alle wollen Cola f\x81r ihre W\x81rstchen.");
  // Article 4, Amount 12.0, Direction up, neither advertising nor extra;
  // Active stays as it was (the new record is inactive).
  EXPECT_EQ(stored.substr(568, 12), std::string("\x04\x84\x00\x00\x00\x00\x40\x02\x00\x00\x00\x00", 12));
  EXPECT_EQ(stored.substr(580), std::string(505, '\0'));

  // Status AKTIV switches it on.
  term->SendKey("Alt-F");
  ASSERT_TRUE(RowShows(35, 11, "Status ")) << term->Snapshot().Dump();
  term->SendKey("Up");
  term->SendKey("Enter");
  ASSERT_TRUE(RowShows(20, 12, "AKTIV      ")) << term->Snapshot().Dump();
  term->SendKey("Enter");
  ASSERT_TRUE(Shows("1/1 (AKTIV) (NEU.DAT)")) << term->Snapshot().Dump();
  EXPECT_EQ(Read("NEU.DAT")[579], 1);
  Quit();
}

TEST_F(PivaraEditing, AnEventWithoutEffectIsSwitchedOffWithANotice) {
  std::string record = RecordBytes({"Leer!"});
  Start("EVENTS.DAT", record);
  ASSERT_TRUE(Shows("1/1 (AKTIV)")) << term->Snapshot().Dump();
  term->SendKey("Alt-F");
  ASSERT_TRUE(RowShows(35, 7, "Artikel")) << term->Snapshot().Dump();
  term->SendKey("Esc");
  ASSERT_TRUE(Shows("Datensatz wurde auf <NICHT AKTIV> gesetzt!")) << term->Snapshot().Dump();
  EXPECT_TRUE(Shows("Es sind keine Flags vorhanden!")) << term->Snapshot().Dump();
  EXPECT_TRUE(Shows(" Hinweis ")) << term->Snapshot().Dump();
  term->Send(" ");
  ASSERT_TRUE(Shows("1/1 (NICHT AKTIV)")) << term->Snapshot().Dump();
  EXPECT_FALSE(term->Snapshot().Contains("Hinweis"));
  std::string stored = Read("EVENTS.DAT");
  record[579] = 0;
  EXPECT_EQ(stored, record);
  Quit();
}

}  // namespace
}  // namespace e2e
