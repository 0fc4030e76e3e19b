// The main screen showing records of any bytes: ShowRecord changes only the
// value areas of the view, in their colours, ends without a run-time error,
// and nothing it writes wraps or scrolls the screen.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "editor/event_file.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "fuzz/fuzz_support.h"
#include "platform/hardware/video.h"
#include "runtime/program_end.h"
#include "strutil/strutil.h"
#include "tests/support/support.h"

namespace {

constexpr std::size_t kSize = sizeof(editor::EventRecord);
constexpr uint8_t Attr(uint8_t fg, uint8_t bg) { return uint8_t(bg << 4 | fg); }

// The colours a cell of the view may take, or nothing for cells the view
// must leave alone.
struct Area {
  int row, from, to;
  uint8_t colours[2];
};
constexpr Area kAreas[] = {
    // clang-format off
    {4, 16, 25, {Attr(14, 7), Attr(14, 7)}},   // the box's edge or the mark
    {6, 6, 75, {Attr(15, 4), Attr(11, 4)}},    // the eight text lines
    {7, 6, 75, {Attr(15, 4), Attr(11, 4)}},
    {8, 6, 75, {Attr(15, 4), Attr(11, 4)}},
    {9, 6, 75, {Attr(15, 4), Attr(11, 4)}},
    {10, 6, 75, {Attr(15, 4), Attr(11, 4)}},
    {11, 6, 75, {Attr(15, 4), Attr(11, 4)}},
    {12, 6, 75, {Attr(15, 4), Attr(11, 4)}},
    {13, 6, 75, {Attr(15, 4), Attr(11, 4)}},
    {15, 18, 77, {Attr(15, 7), Attr(15, 7)}},  // the position line, inside the box
    {18, 16, 49, {Attr(14, 1), Attr(1, 1)}},   // the effect values
    {19, 16, 49, {Attr(14, 1), Attr(1, 1)}},
    {20, 16, 49, {Attr(14, 1), Attr(1, 1)}},
    {18, 60, 79, {Attr(14, 1), Attr(1, 1)}},
    {19, 60, 79, {Attr(14, 1), Attr(1, 1)}},
    {20, 60, 79, {Attr(14, 1), Attr(1, 1)}},
};
// clang-format on

// The area of each cell, or nothing for cells the view must leave alone.
const std::array<const Area*, platform::ScreenCols * platform::ScreenRows>& AreaMap() {
  static const auto map = [] {
    std::array<const Area*, platform::ScreenCols * platform::ScreenRows> m{};
    for (const Area& a : kAreas)
      for (int col = a.from; col <= a.to; ++col) m[std::size_t((a.row - 1) * platform::ScreenCols + col - 1)] = &a;
    return m;
  }();
  return map;
}

// clang-format off
std::string Screen() { return std::string(reinterpret_cast<const char*>(platform::TextMemory), platform::TextMemorySize); }

// clang-format on
std::string Where(std::size_t cell) {
  return " at " + std::to_string(cell % platform::ScreenCols + 1) + "," +
         std::to_string(cell / platform::ScreenCols + 1);
}

void CheckView(const std::string& mainScreen, int32_t n) {
  try {
    editor::ShowRecord(n);
  } catch (const rt::ProgramEnd& end) {
    fuzzsupport::Fail(__FILE__, __LINE__, "run-time error " + std::to_string(end.code) + " showing a record");
  }
  const uint8_t* now = platform::TextMemory;
  const auto& map = AreaMap();
  for (std::size_t cell = 0; cell < map.size(); ++cell) {
    const uint8_t ch = now[2 * cell], attr = now[2 * cell + 1];
    const Area* area = map[cell];
    if (!area) {
      FUZZ_CHECK(ch == uint8_t(mainScreen[2 * cell]) && attr == uint8_t(mainScreen[2 * cell + 1]),
                 "a cell outside the view changed" + Where(cell));
      continue;
    }
    FUZZ_CHECK(attr == area->colours[0] || attr == area->colours[1], "a cell in another colour" + Where(cell));
    // Shade shows only where a text line has no character, blank blue only
    // where a value has none.
    if (attr == Attr(11, 4)) FUZZ_CHECK(ch == 176, "the text lines' shade is another character" + Where(cell));
    if (attr == Attr(1, 1)) FUZZ_CHECK(ch == ' ', "a value area's blank holds a character" + Where(cell));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // One or two records: whatever bytes there are, filled up with zeros.
  std::string bytes(reinterpret_cast<const char*>(data), std::min(size, 2 * kSize));
  bytes.resize(bytes.size() > kSize ? 2 * kSize : kSize, '\0');
  const int32_t count = int32_t(bytes.size() / kSize);

  fuzzsupport::FreshInput();
  strutil::StrUtilInit();
  fuzzsupport::Scratch().write("E.DAT", bytes);
  editor::EventFileName = fuzzsupport::Scratch().dosFile("E.DAT");

  // The main screen drawn once; each input starts on a copy of it.
  static const std::string mainScreen = [] {
    editor::DrawMainScreen();
    return Screen();
  }();
  std::copy(mainScreen.begin(), mainScreen.end(), reinterpret_cast<char*>(platform::TextMemory));
  platform::VideoChanged();
  for (int32_t n = 0; n < count; ++n) {
    CheckView(mainScreen, n);
    FUZZ_CHECK(std::memcmp(&editor::RecordBuffer, bytes.data() + std::size_t(n) * kSize, kSize) == 0,
               "the record buffer holds another record than the one shown");
  }
  return 0;
}
