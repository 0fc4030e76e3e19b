// Display files for the caller: the variant that suits the caller's
// terminal (NAME.RDU, .RIP, .AVT, .ANS or .ASC), sent to the screen output,
// paged with a "more" prompt if asked, interrupted by stop keys.
//
// Usage:
//   door::TextDir = "C:\\RA\\TXT\\";
//   int result = door::ShowTextFile("NEWS", "sS", true);
//   // 0 shown to the end, 1 no file, 2 the caller said No, else the stop key
#pragma once
#include <string>
#include <string_view>

namespace door {

extern std::string TextDir, AltTextDir;  // where display files are looked for
extern bool InTextDisplay;               // a display is running

constexpr int TextShown = 0, TextMissing = 1, TextDeclined = 2;

int ShowTextFile(std::string_view name, std::string_view stopKeys, bool paged);

void ResetTextDisplay();

}  // namespace door
