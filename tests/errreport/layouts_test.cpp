/*
 * Ends a program with error 103 under each report layout and reads the drawn screen back cell by
 * cell, text and colour. RunReport stores the wanted parts and layout in globals, and Configure
 * copies them into ReporterConfig when RunEnding calls it. The placed layouts are checked against
 * a table of rows, the teletype layout against a row counted down line by line. The last tests
 * compare out-of-range layouts with the boxed screen and check the title string without drawing
 * anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errreport/reporter.h"
#include "platform/hardware/video.h"
#include "report_screen.h"
#include "runtime/text.h"

using namespace rt::literals;
using reporttest::CentredColumn;
using reporttest::RunEnding;
using reporttest::Shows;

namespace {

constexpr std::string_view Title = "Prog Ver.2";
constexpr std::string_view Extra1 = "Erste Zeile";
constexpr std::string_view Extra2 = "Zweite Zeile";
constexpr std::string_view Extra3 = "Dritte Zeile";
constexpr std::string_view Banner = "--== KALMIRA 1.00 ==--";
constexpr std::string_view ClassLine = "Dateifehler #103";
constexpr std::string_view Message = "[ Datei nicht geöffnet ]"_cp437;
// The error address 0x0BADF00D that RunReport passes, printed as two hexadecimal words with the
// high one first.
constexpr std::string_view Address = "Adresse = 0BAD:F00D";

// Colours that tell every part apart.
constexpr errreport::ColourPair BannerColour{11, 1}, MessageColour{14, 2}, FrameColour{15, 3}, ExtraColour{13, 4},
    TitleColour{10, 5};
// Packs the pair into a text-mode attribute byte: foreground 11 on background 1 gives 0x1B. The
// mask 7 keeps the top bit clear.
constexpr uint8_t Attr(errreport::ColourPair c) { return uint8_t((c.Foreground & 15) | ((c.Background & 7) << 4)); }

struct Parts {
  bool title, extra1, footer;
};
Parts parts;

// Sets only the fields of parts that are wanted and clears none, so an absent part relies on its
// field being empty beforehand. Name "Prog" and version "2" give the title "Prog Ver.2".
void Configure(uint8_t layout) {
  errreport::ReporterSettings& c = errreport::ReporterConfig;
  c.ReportLayout = layout;
  c.BannerColour = BannerColour;
  c.MessageColour = MessageColour;
  c.FrameColour = FrameColour;
  c.ExtraColour = ExtraColour;
  c.TitleColour = TitleColour;
  if (parts.title) {
    c.ProgramName = "Prog";
    c.ProgramVersion = "2";
  }
  if (parts.extra1) c.ExtraLine1 = Extra1;
  if (parts.footer) {
    c.ExtraLine2 = Extra2;
    c.ExtraLine3 = Extra3;
  }
}

uint8_t layoutToUse = 1;
// The lambda captures nothing, so both globals must be set before RunEnding is called. The result
// is the exit code, 103 here.
int RunReport(Parts p, uint8_t layout) {
  parts = p;
  layoutToUse = layout;
  return RunEnding({103, 0x0BADF00D}, [] { Configure(layoutToUse); });
}

// A copy, so it can still be compared after the machine is reset and another report drawn.
std::vector<uint8_t> Snapshot() { return {platform::TextMemory, platform::TextMemory + platform::TextMemorySize}; }
// Counts from 1 like the rows in the tables; the column is compared unshifted, from 0.
int CursorRow() { return platform::CursorRow() + 1; }

// Where the parts of the framed and the centred layout go.
struct PlacedCase {
  Parts parts;
  uint8_t layout;
  // Rows count from 1, and 0 means that the part is absent.
  int titleRow, extra1Row, frameTop, frameBottom, bannerRow, classRow, footerRow, cursorRow;
};

class PlacedLayouts : public ::testing::TestWithParam<PlacedCase> {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
};

TEST_P(PlacedLayouts, EveryPartOnItsRowInItsColours) {
  const PlacedCase& c = GetParam();
  EXPECT_EQ(RunReport(c.parts, c.layout), 103);
  if (c.titleRow) { EXPECT_TRUE(Shows(CentredColumn(Title), c.titleRow, Title, Attr(TitleColour))); }
  if (c.extra1Row) { EXPECT_TRUE(Shows(CentredColumn(Extra1), c.extra1Row, Extra1, Attr(ExtraColour))); }
  EXPECT_TRUE(Shows(29, c.bannerRow, Banner, Attr(BannerColour)));
  EXPECT_TRUE(Shows(CentredColumn(ClassLine), c.classRow, ClassLine, Attr(BannerColour)));
  // Message and address hang on the class line: with all parts boxed, class row 6 puts them on
  // rows 8 and 10, just above the frame bottom on 11.
  EXPECT_TRUE(Shows(CentredColumn(Message), c.classRow + 2, Message, Attr(MessageColour)));
  EXPECT_TRUE(Shows(30, c.classRow + 4, Address, Attr(MessageColour)));
  if (c.footerRow) {
    EXPECT_TRUE(Shows(CentredColumn(Extra2), c.footerRow, Extra2, Attr(ExtraColour)));
    EXPECT_TRUE(Shows(CentredColumn(Extra3), c.footerRow + 1, Extra3, Attr(ExtraColour)));
  } else {
    EXPECT_FALSE(reporttest::ScreenContains("Zweite") || reporttest::ScreenContains("Dritte"));
  }
  if (c.frameTop) {
    EXPECT_TRUE(Shows(1, c.frameTop, "╔"_cp437, Attr(FrameColour)));
    EXPECT_TRUE(Shows(79, c.frameTop, "╗"_cp437, Attr(FrameColour)));
    EXPECT_TRUE(Shows(1, c.frameBottom, "╚"_cp437, Attr(FrameColour)));
    EXPECT_TRUE(Shows(79, c.frameBottom, "╝"_cp437, Attr(FrameColour)));
    EXPECT_TRUE(Shows(2, c.frameTop + 1, " ", Attr(FrameColour)));
    // The frame ends in column 79; its colour must not spill into the last column.
    EXPECT_EQ(platform::host::AttrAt(80, c.frameTop), 0x0F);
  } else {
    for (const char* edge : {"╔", "╗", "╚", "╝", "║", "═"}) EXPECT_FALSE(reporttest::ScreenContains(edge)) << edge;
  }
  EXPECT_EQ(CursorRow(), c.cursorRow);
  EXPECT_EQ(platform::CursorCol(), 0);
}

constexpr Parts All{true, true, true}, None{false, false, false}, TitleOnly{true, false, false},
    Extra1Only{false, true, false}, NoFooter{true, true, false}, FooterOnly{false, false, true};

// Test names: which parts are there, and the layout.
std::string PartsName(const Parts& p) {
  // All parts give "TitleExtra1Footer". The names must differ within a suite and must not be
  // empty, hence "Nothing".
  std::string n = std::string(p.title ? "Title" : "") + (p.extra1 ? "Extra1" : "") + (p.footer ? "Footer" : "");
  return n.empty() ? "Nothing" : n;
}
std::string PlacedName(const ::testing::TestParamInfo<PlacedCase>& info) {
  return (info.param.layout == 1 ? "Boxed" : "Centred") + PartsName(info.param.parts);
}

// In the boxed rows the title and the first extra line each push the frame down by one, from row 1
// to 3, and its bottom stays 8 rows below its top. In both layouts a footer leaves the cursor 5
// rows below its first line: 13 gives 18, 17 gives 22.
INSTANTIATE_TEST_SUITE_P(
    Errreport, PlacedLayouts,
    ::testing::Values(
        // The boxed layout.
        PlacedCase{All, 1, 1, 2, 3, 11, 4, 6, 13, 18}, PlacedCase{None, 1, 0, 0, 1, 9, 2, 4, 0, 12},
        PlacedCase{FooterOnly, 1, 0, 0, 1, 9, 2, 4, 11, 16}, PlacedCase{TitleOnly, 1, 1, 0, 2, 10, 3, 5, 0, 13},
        PlacedCase{Extra1Only, 1, 0, 1, 2, 10, 3, 5, 0, 13}, PlacedCase{NoFooter, 1, 1, 2, 3, 11, 4, 6, 0, 14},
        // The centred layout: no frame.
        PlacedCase{All, 3, 3, 6, 0, 0, 8, 10, 17, 22}, PlacedCase{None, 3, 0, 0, 0, 0, 6, 8, 0, 16},
        PlacedCase{FooterOnly, 3, 0, 0, 0, 0, 6, 8, 15, 20}, PlacedCase{TitleOnly, 3, 3, 0, 0, 0, 7, 9, 0, 17},
        PlacedCase{Extra1Only, 3, 0, 5, 0, 0, 7, 9, 0, 17}),
    PlacedName);

// ---- the teletype layout ---------------------------------------------------

class Teletype : public ::testing::TestWithParam<Parts> {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
};

// With all parts the title is on row 1, the extra line on 3, the banner on 5, the class line on 8,
// the address on 10, the footer rule on 12 and the cursor ends on 20.
TEST_P(Teletype, LinesOneBelowTheOtherFromTheTop) {
  const Parts& p = GetParam();
  EXPECT_EQ(RunReport(p, 2), 103);
  int row = 1;
  if (p.title) {
    EXPECT_TRUE(Shows(1, row, Title, Attr(TitleColour)));
    row += 2;
  }
  if (p.extra1) {
    EXPECT_TRUE(Shows(1, row, Extra1, Attr(ExtraColour)));
    row += 2;
  }
  EXPECT_TRUE(Shows(1, row, "KALMIRA 1.00", Attr(BannerColour)));
  EXPECT_TRUE(Shows(1, row + 1, std::string(12, char(205)), Attr(BannerColour)));
  // The underline is exactly as long as the 12 characters of the banner.
  EXPECT_EQ(platform::host::CharAt(13, row + 1), ' ');
  row += 3;
  std::string classPart = std::string(ClassLine) + " \xFE";
  EXPECT_TRUE(Shows(1, row, classPart, Attr(BannerColour)));
  // The colour changes right after the square, so the space already belongs to the message. The
  // class part is 18 characters, which starts this at column 19.
  EXPECT_TRUE(Shows(1 + int(classPart.size()), row, " " + std::string(Message), Attr(MessageColour)));
  row += 2;
  EXPECT_TRUE(Shows(1, row, Address, Attr(MessageColour)));
  row += 1;
  if (p.footer) {
    ++row;
    EXPECT_TRUE(Shows(1, row, std::string(80, '='), Attr(ExtraColour)));
    // Eighty characters end the row themselves; the line end adds an empty one.
    row += 2;
    EXPECT_TRUE(Shows(1, row, Extra2, Attr(ExtraColour)));
    EXPECT_TRUE(Shows(1, row + 1, Extra3, Attr(ExtraColour)));
    row += 2;
  } else {
    EXPECT_FALSE(reporttest::ScreenContains("Zweite") || reporttest::ScreenContains("Dritte"));
  }
  EXPECT_EQ(CursorRow(), row + 4);
  EXPECT_FALSE(reporttest::ScreenContains("╔"));
}

INSTANTIATE_TEST_SUITE_P(Errreport, Teletype, ::testing::Values(All, None, TitleOnly, Extra1Only, FooterOnly),
                         [](const auto& info) { return PartsName(info.param); });

// ---- layouts out of range ----------------------------------------------------

TEST(LayoutOutOfRange, IsDrawnAsTheBoxedLayout) {
  testsupport::FreshMachine();
  RunReport(All, 1);
  auto boxed = Snapshot();
  for (uint8_t layout : {0, 4, 7, 255}) {
    testsupport::FreshMachine();
    RunReport(All, layout);
    EXPECT_EQ(Snapshot(), boxed) << int(layout);
    // Configure stored the odd value, so the 1 shows that the reporter corrects the setting
    // itself, not just the drawing.
    EXPECT_EQ(errreport::ReporterConfig.ReportLayout, 1) << int(layout);
  }
}

// ---- the title rule ----------------------------------------------------------

TEST(TitleRule, EachCombinationOfSetFields) {
  struct DateTime {
    bool date, time;
    std::string text;
  } dateTimes[] = {
      {false, false, ""},
      {true, false, " (01.09.1996)"},
      {false, true, " (15:52:31.44)"},
      {true, true, " (01.09.1996 - 15:52:31.44)"},
  };
  // Bit 1 is the name, 2 the version, 4 the revision. Mask 5 with only a time gives "PIVARA / Rev.
  // beta4 (15:52:31.44)".
  for (int mask = 0; mask < 8; ++mask)
    for (const DateTime& dt : dateTimes) {
      // Installed anew each round because the fields below are only set, never cleared; a leftover
      // from the round before would spoil the expected title.
      errreport::InstallReporter();
      rt::ExitProc = nullptr;
      errreport::ReporterSettings& c = errreport::ReporterConfig;
      std::string want;
      if (mask & 1) {
        c.ProgramName = "PIVARA";
        want += "PIVARA";
      }
      if (mask & 2) {
        // The space after "Ver." comes from the field itself, not from the title rule.
        c.ProgramVersion = " 1.41";
        want += " Ver. 1.41";
      }
      if (mask & 4) {
        c.ProgramRevision = " beta4";
        want += " / Rev. beta4";
      }
      if (dt.date) c.ProgramDate = "01.09.1996";
      if (dt.time) c.ProgramTime = "15:52:31.44";
      want += dt.text;
      EXPECT_EQ(errreport::ReportTitle(), want) << "fields " << mask << ", date " << dt.date << ", time " << dt.time;
    }
}

TEST(TitleRule, TheLongestTitleFitsTheScreen) {
  errreport::InstallReporter();
  rt::ExitProc = nullptr;
  errreport::ReporterSettings& c = errreport::ReporterConfig;
  c.ProgramName = std::string(25, 'N');
  c.ProgramVersion = std::string(7, 'V');
  c.ProgramRevision = std::string(7, 'R');
  c.ProgramDate = std::string(10, 'D');
  c.ProgramTime = std::string(11, 'T');
  // With the labels and brackets these lengths add up to 25 + 12 + 14 + 27 = 78 characters.
  EXPECT_LE(errreport::ReportTitle().size(), 80u);
}

}  // namespace
