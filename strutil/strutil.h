// String, number, date and time helpers on the program's strings (CP437
// bytes, at most 255 of them), a direct screen write and the DESQview check
// that serves the door library.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace strutil {

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// Segment of the text screen that FastWrite and the door library's screen
// save use: B800h, B000h in monochrome mode 7, or DESQview's shadow buffer.
extern uint16_t VideoSegment;
extern bool DesqviewPresent;
extern uint16_t DesqviewVersion;  // 0 without DESQview

// Start-up, before the door library: text output through the video BIOS,
// the video segment, DESQview.
void StrUtilInit();

// The 4000 bytes behind VideoSegment; null when nothing is there.
uint8_t* VideoMemory();

// Arguments longer than 255 characters are read as their first 255, as a
// string parameter of the language holds no more.
std::string NumToStr(int32_t n);  // no sign: 0 for every n <= 0
std::string Replicate(char ch, uint8_t count);
std::string PadLeftWith(std::string_view s, uint8_t width, char ch);
std::string PadLeft(std::string_view s, uint8_t width);
std::string PadRightWith(std::string_view s, uint8_t width, char ch);
std::string PadRight(std::string_view s, uint8_t width);

// Column x and row y count from 0. Writes with the current text attribute,
// ignores the window, leaves the cursor; a row beyond 24 is run-time error 255.
void FastWrite(uint8_t x, uint8_t y, std::string_view s);

std::string DateString();                                       // "MM-DD-YY"
std::string TimeString(bool withSeconds, bool withHundredths);  // "HH:MM[:SS][.hh]"

char LastChar(std::string_view s);  // character 0 for the empty string
bool IsBlank(char ch);              // 0, 9, 32 and 255
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string Trim(std::string_view s);
std::string AddBackslash(std::string_view s);
char UpCaseChar(char ch);  // a-z and the CP437 letters with an upper-case form
std::string UpperCase(std::string_view s);
int32_t StrToNum(std::string_view s);  // 0 unless the trimmed text is a decimal number in full
std::string HexByte(uint8_t b);
uint8_t HexToByte(std::string_view s);  // non-digits skipped; the last two digits count

void DesqviewPause();

}  // namespace strutil
