// The intro: colour bars in the palette, a star field and a dotted text
// riding a sine wave, in mode 13h until a key is waiting.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace promo {

struct Bar {
  int16_t Y;                             // centre row
  int16_t DY;                            // -3..2, never 0
  uint16_t HalfWidth;                    // 4..11 rows
  uint8_t RedMask, GreenMask, BlueMask;  // 0 or 255 each
};

struct Star {
  uint16_t X, Y;
  uint16_t Speed;  // 1, 2 or 4 pixels a frame
};

struct ScrollDot {
  int16_t X;           // 0 or less: idle
  uint16_t RowOffset;  // glyph row x 4
};

constexpr int BarCount = 4;
constexpr int StarCount = 100;
constexpr int ScrollDotCount = 641;
constexpr int SineEntries = 361;
constexpr int PaletteBufferSize = 598;   // 199 triplets and one byte never sent
constexpr int PaletteEntriesSent = 199;  // entries 1..199

extern Bar Bars[BarCount];
extern Star Stars[StarCount];
extern ScrollDot ScrollDots[ScrollDotCount];
extern uint16_t NextSlot;
extern uint16_t SineTable[SineEntries];
extern uint8_t PaletteBuffer[PaletteBufferSize];
extern uint16_t TextLength;
extern uint16_t TextPos;
extern uint16_t FrameCount;

// Palette indices of the grey ramp in which stars and text dots are drawn.
constexpr int GreyRampFirst = 248;

// Seed, mode 13h, black bars, the rows' background, the draws for bars and
// stars, the grey ramp, the text and the sine table -- in this order, since
// the order of the draws fixes the picture.
void StartUp();

// The steps of one frame.
void MoveBars();        // a: PaletteBuffer from the four bars
void ScrollText();      // b: a new character every 32nd frame, dots one pixel left
void AddTextChar();     //    the glyph of NextTextChar into the ring
void MoveStars();       // c
void SendPalette();     //    PaletteBuffer to entries 1..199
void RetraceAndSend();  // d: wait for the retrace edge, then send the palette
void RunFrame();        // a to e

// The next character of the advert text; the last character of every line
// comes out as code 0.
uint8_t NextTextChar();

// Frames until a key is waiting (the key stays in the buffer), or until
// `limit` frames have run. Returns the frames run.
uint64_t RunFrames(std::optional<uint64_t> limit = std::nullopt);

// What the end writes on standard output: an empty line, the four contact
// lines, an empty line.
std::string ContactBlock();

// Text mode back, then the contact block on standard output.
void End();

}  // namespace promo
