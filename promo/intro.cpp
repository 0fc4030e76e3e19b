#include "promo/intro.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios/keyboard.h"
#include "platform/bios/video_services.h"
#include "platform/hardware/vga.h"
#include "platform/hardware/video.h"
#include "promo/advert_text.h"
#include "promo/random.h"

namespace promo {

using platform::GraphicsMemory;
using platform::GraphicsWidth;

Bar Bars[BarCount];
Star Stars[StarCount];
ScrollDot ScrollDots[ScrollDotCount];
uint16_t NextSlot;
uint16_t SineTable[SineEntries];
uint8_t PaletteBuffer[PaletteBufferSize];
uint16_t TextLength;
uint16_t TextPos;
uint16_t FrameCount;

namespace {

void SetPixel(int offset, uint8_t index) { GraphicsMemory[offset] = index; }

// The dot of ring entry d: its row on the wave at its column.
int DotRow(const ScrollDot& d) { return d.RowOffset + SineTable[d.X]; }

}  // namespace

void StartUp() {
  RandomSeed = StartSeed;
  platform::Int10_00_SetMode(0x13);

  std::memset(PaletteBuffer, 0, sizeof PaletteBuffer);
  SendPalette();

  for (int y = 0; y < platform::GraphicsHeight; ++y) std::memset(&GraphicsMemory[y * GraphicsWidth], y, GraphicsWidth);

  for (Bar& bar : Bars) {
    bar.Y = int16_t(Random(150) + 4);
    bar.HalfWidth = uint16_t(Random(8) + 4);
    bar.RedMask = uint8_t(Random(2) * 255);
    bar.GreenMask = uint8_t(Random(2) * 255);
    bar.BlueMask = uint8_t(Random(2) * 255);
    do { bar.DY = int16_t(Random(6) - 3); } while (bar.DY == 0);
  }

  platform::OutPort(platform::PortDacWriteIndex, GreyRampFirst);
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 3; ++c) platform::OutPort(platform::PortDacData, uint8_t(35 + 4 * k));
  for (Star& star : Stars) {
    star.X = Random(320);
    star.Y = Random(200);
    star.Speed = uint16_t(1 << Random(3));
  }

  TextLength = 0;
  for (const auto& line : AdvertLines) TextLength = uint16_t(TextLength + line.Length());
  for (ScrollDot& dot : ScrollDots) dot = {-1, 0};
  // 0.01745 as written, not pi/180: the wave's shape depends on it.
  for (int i = 0; i < SineEntries; ++i) SineTable[i] = uint16_t(std::lround(std::sin(i * 0.01745) * 50 + 100));

  NextSlot = 0;
  TextPos = 1;
  FrameCount = 0;
}

void MoveBars() {
  std::memset(PaletteBuffer, 0, sizeof PaletteBuffer);
  for (Bar& bar : Bars) {
    bar.Y = int16_t(bar.Y + bar.DY);
    // A step outside 4..190 is taken back as the bar turns: from Y = 5 with DY = -3 it reaches 2,
    // then DY = 3 returns it to 5.
    if (bar.Y < 4 || bar.Y > 190) {
      bar.DY = int16_t(-bar.DY);
      bar.Y = int16_t(bar.Y + bar.DY);
    }
    for (int g = bar.Y - bar.HalfWidth; g <= bar.Y + bar.HalfWidth; ++g) {
      // Triplet g is sent to entry g + 1, so 198 is the last one that reaches the screen.
      if (g < 1 || g > 198) continue;
      // Brightness falls from 63 at the centre to 19 eleven rows away. Overlapping bars add up to
      // at most 4 * 63 = 252, which fits the byte.
      uint8_t b = uint8_t(63 - 4 * std::abs(g - bar.Y));
      uint8_t* triplet = &PaletteBuffer[3 * g];
      triplet[0] = uint8_t(triplet[0] + (bar.RedMask & b));
      triplet[1] = uint8_t(triplet[1] + (bar.GreenMask & b));
      triplet[2] = uint8_t(triplet[2] + (bar.BlueMask & b));
    }
  }
}

// TextPos counts from 1 through all lines joined. With lines of 2 and 3 characters, "AB" and
// "CDE", positions 1 to 5 give A, 0, C, D, 0, and position 6 starts over.
uint8_t NextTextChar() {
  if (TextPos > TextLength) TextPos = 1;
  uint8_t c = 0;  // past the end of the last line: a gap
  unsigned sum = 0;
  for (const auto& line : AdvertLines) {
    sum += unsigned(line.Length());
    if (TextPos < sum) {
      // The position where a line ends gives k = 0, so its last character
      // is never shown.
      int k = int(TextPos) - int(sum - line.Length());
      if (k >= 1) c = line.data[k - 1];
      break;
    }
  }
  TextPos = uint16_t(TextPos + 1);
  return c;
}

void AddTextChar() {
  const uint8_t* glyph = platform::CharacterGlyph(NextTextChar());
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      if (!(glyph[r] & (1 << b))) continue;
      // Bit 7 is the glyph's left edge. Dots stand 2 columns and 4 rows apart, starting at columns
      // 320..334, just off the right edge.
      ScrollDots[NextSlot] = {int16_t(320 + 2 * (7 - b)), uint16_t(4 * r)};
      NextSlot = uint16_t(NextSlot == ScrollDotCount - 1 ? 0 : NextSlot + 1);
    }
  }
}

void ScrollText() {
  // At one pixel a frame, characters follow each other 32 columns apart. FrameCount wraps at
  // 65536, a multiple of 32, so the spacing holds.
  if (FrameCount % 32 == 0) AddTextChar();
  for (ScrollDot& dot : ScrollDots) {
    if (dot.X <= 0) continue;
    // The old pixel must be erased before X changes, because the row depends on the column.
    if (dot.X < 320) {
      int y = DotRow(dot);
      SetPixel(y * GraphicsWidth + dot.X, uint8_t(y));
    }
    --dot.X;
    if (dot.X > 0 && dot.X < 320) {
      int y = DotRow(dot);
      SetPixel(y * GraphicsWidth + dot.X, uint8_t(255 - dot.RowOffset / 4));
    }
  }
}

void MoveStars() {
  for (Star& star : Stars) {
    int a = star.Y * GraphicsWidth + star.X;
    // The row number is the background colour, so this erases the star.
    SetPixel(a, uint8_t(star.Y));
    star.X = uint16_t(star.X + star.Speed);
    if (star.X > 319) {
      star.Y = Random(200);
      star.X = 0;
      star.Speed = uint16_t(1 << Random(3));
      a = star.Y * GraphicsWidth;
    }
    // After a restart this is column Speed while X is still 0.
    SetPixel(a + star.Speed, uint8_t(star.Speed * 2 + 247));
  }
}

void SendPalette() {
  // The DAC moves to the next entry after three bytes, so the index is set once.
  platform::OutPort(platform::PortDacWriteIndex, 1);
  for (int i = 0; i < PaletteEntriesSent * 3; ++i) platform::OutPort(platform::PortDacData, PaletteBuffer[i]);
}

void RetraceAndSend() {
  // Waiting out a retrace already under way makes the next wait catch the start of a new one.
  platform::WaitWhileRetrace();
  platform::WaitForRetrace();
  SendPalette();
}

void RunFrame() {
  MoveBars();
  ScrollText();
  MoveStars();
  RetraceAndSend();
  FrameCount = uint16_t(FrameCount + 1);
}

uint64_t RunFrames(std::optional<uint64_t> limit) {
  uint64_t frames = 0;
  uint16_t key;
  while (!limit || frames < *limit) {
    RunFrame();
    ++frames;
    if (platform::Int16_01_KeyAvailable(key)) break;
  }
  return frames;
}

std::string ContactBlock() {
  std::string block = "\n";
  for (std::string_view line : ContactLines) {
    block += line;
    block += '\n';
  }
  block += '\n';
  return block;
}

void End() {
  platform::Int10_00_SetMode(0x03);
  std::string block = ContactBlock();
  std::fwrite(block.data(), 1, block.size(), stdout);
  std::fflush(stdout);
}

}  // namespace promo
