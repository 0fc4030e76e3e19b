// PIVARA on a terminal without colours, and with the colours refused
// (NO_COLOR): no colour reaches the terminal, and what the colours tell
// apart still looks different -- the menu bar above all, which Enter takes.
#include <string>

#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

// The main menu's entries start in column 35 from row 7; the bar covers a
// blank either side of the entry.
constexpr int kMenuColumn = 35, kMenuRow = 7, kMenuEntries = 5, kEntryWidth = 7;

struct Colourless {
  const char* what;
  std::map<std::string, std::string> env;
};
const Colourless kWithoutColour[] = {
    {"NO_COLOR=1", {{"NO_COLOR", "1"}}},
    {"TERM=vt100", {{"TERM", "vt100"}}},
};

bool NoColourAnywhere(const Screen& s) {
  for (const Cell& c : s.cells)
    if (c.fg != Colour{} || c.bg != Colour{}) return false;
  return true;
}

// The bar's look on every cell of a menu row, or false when the row's
// cells do not all look alike.
bool RowLook(const Screen& s, int row, bool& reverse) {
  reverse = s.At(kMenuColumn - 1, row).reverse;
  for (int x = kMenuColumn - 1; x <= kMenuColumn + kEntryWidth; ++x)
    if (s.At(x, row).reverse != reverse) return false;
  return true;
}

// The one menu row shown as the bar (reverse, as nothing else in the
// window is), or 0 when there is not exactly one.
int BarRow(const Screen& s) {
  int bar = 0;
  for (int row = kMenuRow; row < kMenuRow + kMenuEntries; ++row) {
    bool reverse = false;
    if (!RowLook(s, row, reverse)) return 0;
    if (!reverse) continue;
    if (bar != 0) return 0;
    bar = row;
  }
  return bar;
}

class PivaraColourless : public PivaraSession {};

TEST_F(PivaraColourless, TheMenuBarShowsAndMovesWithTheCursorKeys) {
  // An event with an effect: Esc in the menu then leaves without a notice.
  Write("EV.DAT", WithArticleEffect(RecordBytes({"Ein Ereignis"}), 4, kTwelve, 2));
  for (const Colourless& c : kWithoutColour) {
    SCOPED_TRACE(c.what);
    Options options;
    options.env = c.env;
    ASSERT_TRUE(Launch({"EV.DAT"}, options));
    ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.Row(25).find("Löschen") != std::string::npos; }))
        << term->Snapshot().Dump();
    term->SendKey("Alt-F");
    ASSERT_TRUE(RowShows(kMenuColumn, kMenuRow + 4, "Status")) << term->Snapshot().Dump();
    ASSERT_TRUE(term->WaitFor([](const Screen& s) { return BarRow(s) == kMenuRow; })) << term->Snapshot().Dump();
    EXPECT_TRUE(NoColourAnywhere(term->Snapshot()));
    for (int step = 1; step <= kMenuEntries; ++step) {
      term->SendKey("Down");
      int expected = kMenuRow + step % kMenuEntries;  // after the last entry the first again
      ASSERT_TRUE(term->WaitFor([&](const Screen& s) { return BarRow(s) == expected; })) << "Down " << step << "\n"
                                                                                         << term->Snapshot().Dump();
    }
    term->SendKey("Up");
    ASSERT_TRUE(term->WaitFor([](const Screen& s) { return BarRow(s) == kMenuRow + kMenuEntries - 1; }))
        << term->Snapshot().Dump();
    term->SendKey("Esc");
    ASSERT_TRUE(RowShows(kMenuColumn, kMenuRow, Repeat("░", kEntryWidth))) << term->Snapshot().Dump();
    Quit();
  }
}

TEST_F(PivaraColourless, TheSearchHitStandsOutOfItsLine) {
  Write("EV.DAT", RecordBytes({"Ein Kiosk brennt ab"}));
  for (const Colourless& c : kWithoutColour) {
    SCOPED_TRACE(c.what);
    Options options;
    options.env = c.env;
    ASSERT_TRUE(Launch({"EV.DAT"}, options));
    ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.Row(25).find("Löschen") != std::string::npos; }));
    term->SendKey("Alt-S");
    ASSERT_TRUE(Shows("Suchen nach :")) << term->Snapshot().Dump();
    term->Send("brennt\r");
    // "brennt" is characters 11..16 of line 1: columns 16..21 of row 6.
    ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.At(16, 6).blink; })) << term->Snapshot().Dump();
    const Screen& s = term->Snapshot();
    EXPECT_TRUE(NoColourAnywhere(s));
    auto look = [](const Cell& cell) {
      return std::to_string(cell.bold) + std::to_string(cell.underline) + std::to_string(cell.blink) +
             std::to_string(cell.reverse);
    };
    for (int x = 16; x <= 21; ++x) EXPECT_NE(look(s.At(x, 6)), look(s.At(10, 6))) << "column " << x;
    EXPECT_EQ(look(s.At(22, 6)), look(s.At(10, 6)));  // the rest of the line as before
    Quit();
  }
}

}  // namespace
}  // namespace e2e
