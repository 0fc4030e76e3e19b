// The terminal display writes into a memory file; libvterm plays the
// terminal that reads it, so the tests see what a user would see.
#include "platform/host/terminal_display.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vterm.h>

#include <clocale>
#include <random>
#include <string>

#include "platform/bios/video_services.h"
#include "platform/codepage.h"
#include "platform/hardware/video.h"
#include "platform/host/colourless_look.h"
#include "platform/host/terminal_text.h"

namespace {

using namespace platform;

// The PC counts blue, green, red; the terminal red, green, blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Terminal {
  VTerm* vt;
  VTermScreen* screen;
  bool cursorVisible = true;

  Terminal(int rows, int cols) {
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Terminal*>(user)->cursorVisible = val->boolean;
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Terminal() { vterm_free(vt); }

  void Feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
  }
};

// Checks one cell of the terminal against a character and attribute.
void ExpectCell(const Terminal& t, int row, int col, uint8_t ch, uint8_t attr) {
  VTermScreenCell cell = t.Cell(row, col);
  SCOPED_TRACE("row " + std::to_string(row) + " col " + std::to_string(col));
  uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
  uint32_t expected = UnicodeFromCp437(ch);
  EXPECT_EQ(shown, expected);
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg));
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.bg));
  EXPECT_EQ(cell.fg.indexed.idx, kAnsiOfPc[attr & 7] + (attr & 8));
  EXPECT_EQ(cell.bg.indexed.idx, kAnsiOfPc[(attr >> 4) & 7]);
  EXPECT_EQ(bool(cell.attrs.blink), (attr & 0x80) != 0);
}

// The same on a terminal without colours: the look of colourless_look.h and
// the terminal's own colours.
void ExpectColourlessCell(const Terminal& t, int row, int col, uint8_t ch, uint8_t attr) {
  VTermScreenCell cell = t.Cell(row, col);
  SCOPED_TRACE("row " + std::to_string(row) + " col " + std::to_string(col) + " attribute " + std::to_string(attr));
  uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
  EXPECT_EQ(shown, UnicodeFromCp437(ch));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  host::ColourlessLook look = host::ColourlessLookOf(attr);
  EXPECT_EQ(bool(cell.attrs.bold), look.bold);
  EXPECT_EQ(cell.attrs.underline != 0, look.underline);
  EXPECT_EQ(bool(cell.attrs.blink), look.blink);
  EXPECT_EQ(bool(cell.attrs.reverse), look.reverse);
}

class TerminalDisplay : public ::testing::Test {
 protected:
  int file = -1;
  off_t readUpTo = 0;

  void SetUp() override {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    ResetVideo();
    file = memfd_create("terminal", 0);
    ASSERT_GE(file, 0);
  }
  void TearDown() override {
    host::CloseDisplay();
    close(file);
  }

  void Open(int rows = ScreenRows, int cols = ScreenCols) {
    ASSERT_TRUE(host::OpenDisplay(file, file, "xterm-256color", rows, cols));
    ASSERT_EQ(host::DisplayColours(), host::ColourDepth::Sixteen);
  }

  // What the display wrote since the last call.
  std::string Output() {
    off_t end = lseek(file, 0, SEEK_END);
    std::string bytes(std::size_t(end - readUpTo), '\0');
    if (!bytes.empty()) { EXPECT_EQ(pread(file, bytes.data(), bytes.size(), readUpTo), ssize_t(bytes.size())); }
    readUpTo = end;
    return bytes;
  }

  void ExpectScreenShown(const Terminal& t) {
    for (int row = 0; row < ScreenRows; ++row)
      for (int col = 0; col < ScreenCols; ++col) ExpectCell(t, row, col, CellChar(row, col), CellAttr(row, col));
    if (!CursorHidden()) {
      EXPECT_EQ(t.Cursor().row, CursorRow());
      EXPECT_EQ(t.Cursor().col, CursorCol());
    }
    EXPECT_EQ(t.cursorVisible, !CursorHidden());
  }
};

TEST_F(TerminalDisplay, EveryChangeReachesTheTerminal) {
  Open();
  Terminal t(ScreenRows, ScreenCols);
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    // A few cells, a row, or a whole screen; attributes with and without
    // blink and bright colours, so the terminal's attribute has to be
    // switched both on and off.
    int changes = round % 10 == 0 ? ScreenRows * ScreenCols : int(random() % 90);
    for (int i = 0; i < changes; ++i) {
      int cell = round % 10 == 0 ? i : int(random() % (ScreenRows * ScreenCols));
      PutCell(cell / ScreenCols, cell % ScreenCols, uint8_t(random()), uint8_t(random()));
    }
    Int10_02_SetCursorPos(0, uint8_t(random() % ScreenRows), uint8_t(random() % ScreenCols));
    Int10_01_SetCursorShape(round % 3 == 0 ? CursorShapeHidden : CursorShapeNormal);
    host::PresentDisplay();
    t.Feed(Output());
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectScreenShown(t);
    if (HasFailure()) return;
  }
}

TEST_F(TerminalDisplay, WithoutColoursEveryCellHasItsLook) {
  // A vt100 has no colours at all; the attributes are switched on and off
  // as the cells change.
  ASSERT_TRUE(host::OpenDisplay(file, file, "vt100", ScreenRows, ScreenCols));
  ASSERT_EQ(host::DisplayColours(), host::ColourDepth::None);
  Terminal t(ScreenRows, ScreenCols);
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    int changes = round == 0 ? ScreenRows * ScreenCols : int(random() % 200);
    for (int i = 0; i < changes; ++i) {
      int cell = round == 0 ? i : int(random() % (ScreenRows * ScreenCols));
      PutCell(cell / ScreenCols, cell % ScreenCols, uint8_t('A' + random() % 26), uint8_t(random()));
    }
    host::PresentDisplay();
    t.Feed(Output());
    SCOPED_TRACE("round " + std::to_string(round));
    for (int row = 0; row < ScreenRows; ++row)
      for (int col = 0; col < ScreenCols; ++col)
        ExpectColourlessCell(t, row, col, CellChar(row, col), CellAttr(row, col));
    if (HasFailure()) return;
  }
  // What stays on the terminal at the end looks the same.
  std::string text = host::ScreenText(TextMemory, ScreenRows, host::ColourDepth::None);
  Terminal left(ScreenRows + 1, ScreenCols);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  left.Feed(crlf);
  for (int row = 0; row < ScreenRows; ++row)
    for (int col = 0; col < ScreenCols; ++col)
      ExpectColourlessCell(left, row, col, CellChar(row, col), CellAttr(row, col));
}

TEST_F(TerminalDisplay, WritesOnlyWhatChanged) {
  Open();
  Terminal t(ScreenRows, ScreenCols);
  for (int row = 0; row < ScreenRows; ++row)
    for (int col = 0; col < ScreenCols; ++col) PutCell(row, col, 0xB1, 0x1E);
  host::PresentDisplay();
  t.Feed(Output());

  host::PresentDisplay();
  EXPECT_EQ(Output(), "");  // nothing changed, nothing written

  // The same bytes written again are no change either.
  PutCell(3, 3, 0xB1, 0x1E);
  host::PresentDisplay();
  EXPECT_EQ(Output(), "");

  PutCell(10, 40, 'A', 0x4F);
  host::PresentDisplay();
  std::string one = Output();
  EXPECT_LT(one.size(), 32u);
  // Paint the screen over on the terminal side: only the changed cell may come back.
  t.Feed("\x1b[H\x1b[2J" + one);
  for (int row = 0; row < ScreenRows; ++row)
    for (int col = 0; col < ScreenCols; ++col) {
      if (row == 10 && col == 40) ExpectCell(t, row, col, 'A', 0x4F);
      else EXPECT_EQ(t.Cell(row, col).chars[0], 0u) << row << "," << col;
    }
}

TEST_F(TerminalDisplay, AfterAChildEverythingIsDrawnAgain) {
  Open();
  Terminal t(ScreenRows, ScreenCols);
  for (int col = 0; col < ScreenCols; ++col) PutCell(12, col, uint8_t('a' + col % 26), 0x2F);
  Int10_01_SetCursorShape(CursorShapeHidden);
  host::PresentDisplay();
  t.Feed(Output());

  host::SuspendDisplay();
  std::string given = Output();
  t.Feed(given);
  EXPECT_TRUE(t.cursorVisible);  // the child gets a visible cursor
  t.Feed("\x1b[0m\x1b[H\x1b[2Jchild output\r\n$ exit\r\n");

  PutCell(0, 0, 'Z', 0x70);  // changed while away: shown after the resume
  host::PresentDisplay();
  EXPECT_EQ(Output(), "");  // nothing reaches the terminal while suspended
  host::ResumeDisplay();
  t.Feed(Output());
  ExpectScreenShown(t);
}

TEST_F(TerminalDisplay, TooSmallATerminalIsAskedToGrow) {
  Open(20, 70);
  Terminal t(20, 70);
  PutCell(0, 0, 'X', 0x1F);
  host::PresentDisplay();
  t.Feed(Output());
  std::string first;
  for (int col = 0; col < 70; ++col) AppendUtf8(first, t.Cell(0, col).chars[0] ? t.Cell(0, col).chars[0] : ' ');
  EXPECT_NE(first.find("zu klein"), std::string::npos) << first;
  EXPECT_FALSE(t.cursorVisible);
}

TEST_F(TerminalDisplay, TheLastScreenLeftAsTextLooksTheSame) {
  // Text in colour, a blinking word, a blue bar with blanks, and the cursor below them.
  const char* lines[] = {"PIVARA 1.0", "", "  Aufruf: PIVARA [Datei]", "W\x81rstchen \xc9\xcd\xbb"};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; lines[row][col]; ++col) PutCell(row, col, uint8_t(lines[row][col]), uint8_t(0x0E + row));
  PutCell(4, 0, 'B', 0x8C);
  for (int col = 2; col < 30; ++col) PutCell(5, col, ' ', 0x17);
  Int10_02_SetCursorPos(0, 7, 0);

  std::string text = host::ScreenText(TextMemory, CursorRow(), host::ColourDepth::Sixteen);
  // Row 6 is blank but above the cursor: it stays, so the prompt comes on row 7.
  int newlines = 0;
  std::string crlf;
  for (char c : text) {
    if (c == '\n') {
      ++newlines;
      crlf += '\r';
    }
    crlf += c;
  }
  EXPECT_EQ(newlines, 7);
  Terminal t(ScreenRows, ScreenCols);
  t.Feed(crlf);
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 30; ++col) {
      uint8_t ch = CellChar(row, col);
      if (ch == ' ' && (CellAttr(row, col) & 0x70) == 0) continue;  // left out, shown in the terminal's colours
      ExpectCell(t, row, col, ch, CellAttr(row, col));
    }
  EXPECT_EQ(t.Cursor().row, 7);
  EXPECT_EQ(t.Cursor().col, 0);
}

TEST_F(TerminalDisplay, LastScreenTextEndsAtTheLastVisibleRowOrAboveTheCursor) {
  struct {
    const char* what;
    int textRow;  // -1: blank screen
    int cursorRow;
    int rows;
  } cases[] = {
      // clang-format off
      {"blank screen, cursor home", -1, 0, 0},
      {"text, cursor on the next row", 3, 4, 4},
      {"text, cursor on the same row", 3, 3, 4},
      {"text below the cursor", 20, 2, 21},
      {"cursor far below the text", 0, 10, 10},
  };
  // clang-format on
  for (const auto& c : cases) {
    ResetVideo();
    if (c.textRow >= 0) PutCell(c.textRow, 5, 'x', 0x07);
    std::string text = host::ScreenText(TextMemory, c.cursorRow, host::ColourDepth::None);
    int newlines = 0;
    for (char ch : text) newlines += ch == '\n';
    EXPECT_EQ(newlines, c.rows) << c.what;
    if (c.textRow >= 0) { EXPECT_NE(text.find("     x"), std::string::npos) << c.what; }
  }
}

}  // namespace
