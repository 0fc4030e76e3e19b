// Mode 13h of the VGA: 320 x 200 pixels of one byte each, the 256-entry
// DAC, the input status register with its 70 Hz vertical retrace, and the
// BIOS 8 x 8 character table.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

constexpr int GraphicsWidth = 320;
constexpr int GraphicsHeight = 200;
constexpr int GraphicsMemorySize = GraphicsWidth * GraphicsHeight;

// A000:0000 in mode 13h -- one palette index per pixel, row by row.
extern uint8_t GraphicsMemory[GraphicsMemorySize];

// The DAC: red, green, blue of 6 bits each (0..63).
struct DacColour {
  uint8_t red, green, blue;
  bool operator==(const DacColour&) const = default;
};
DacColour DacEntry(int index);  // index 0..255

// A 6-bit DAC value as an 8-bit intensity: 0 stays 0, 63 becomes 255.
constexpr uint8_t DacTo8Bit(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }
// An entry as the host shows it: 0xRRGGBB, 8 bits each.
uint32_t DacEntryRgb(int index);

// Ports. 3C8h sets the DAC write index and starts at red; each write to
// 3C9h stores one component (its low six bits), and after blue the index
// moves on to the next entry. 3DAh reads the input status.
constexpr uint16_t PortDacWriteIndex = 0x3C8;
constexpr uint16_t PortDacData = 0x3C9;
constexpr uint16_t PortInputStatus = 0x3DA;
constexpr uint8_t StatusVerticalRetrace = 0x08;  // bit 3 of 3DAh

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);  // ports nobody answers read FFh

// The retrace clock: a vertical retrace starts 70 times a second, each
// frame deadline counted from one start point so that it never drifts.
constexpr int RetraceHz = 70;

// The two waits of a program that synchronises with the retrace. They block
// (sleep to the deadline), they never spin. When a presenter is installed,
// the picture is shown once per retrace, at the first wait of it, unless
// there is no time left to show it before the next retrace (then that
// picture is dropped and the animation keeps its speed).
void WaitWhileRetrace();  // while bit 3 of 3DAh is set
void WaitForRetrace();    // until bit 3 of 3DAh is set

// Paced (the default): the retrace follows the host's monotonic clock.
// Unpaced: a clock of its own that moves only when a wait needs it to, so
// that frames run as fast as the host allows and come out the same every run.
void SetRetracePacing(bool paced);
bool RetracePaced();
// Vertical retraces started since the retrace clock began.
uint64_t RetraceCount();

// Paced, for a presenter that shows only every nth picture: the waits
// sleep only to the start of every nth retrace, and the frames between
// run at once, the program's clock ahead of the host's by less than n
// retraces. The retrace count and every frame's palette stay as they are;
// there are n times fewer wakes. 1 (the power-on value) sleeps to each.
void SetRetracesPerWake(int n);
// How often the paced waits slept since the pacing was set.
uint64_t RetraceSleeps();

// F000:FA6E -- the character table for codes 0..127, 8 bytes per
// character, top row first, bit 7 the leftmost pixel.
constexpr int CharacterTableCodes = 128;
extern const std::array<uint8_t, CharacterTableCodes * 8> CharacterTable;
// The eight rows of one character; codes from 128 on are not in this table
// and read as an empty glyph.
const uint8_t* CharacterGlyph(uint8_t code);

// Back to the power-on state: black pixel memory, the default DAC, the
// write index at entry 0, paced retrace on a fresh clock, a wake at every
// retrace.
void ResetVga();

}  // namespace platform
