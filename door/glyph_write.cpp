/*
 * Passes runs of ordinary bytes to the console whole and draws each control code between them
 * through the video BIOS.
 */
#include "door/glyph_write.h"

#include <cstdint>

#include "door/door_core.h"
#include "platform/bios/video_services.h"
#include "runtime/console.h"

namespace door {

namespace {
bool CarriedOut(uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }
}  // namespace

void WriteGlyphs(std::string_view cp437) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const uint8_t c = uint8_t(cp437[i]);
    if (!CarriedOut(c)) continue;
    rt::Write(cp437.substr(from, i - from));
    platform::Int10_09_WriteCharAttr(0, c, rt::TextAttr, 1);  // video BIOS: the glyph at the cursor
    // The BIOS call leaves the cursor where it was, so the column is moved on by hand.
    DoorGotoXY(DoorWhereX() + 1, DoorWhereY());
    from = i + 1;
  }
  rt::Write(cp437.substr(from));
}

}  // namespace door
