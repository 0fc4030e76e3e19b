// The texts the door shows the caller: from the BBS's compiled language
// file when one is open, otherwise the built-in English ones; and the
// dates in the caller's format.
//
// The language file: the 16-bit word at offset 0 holds the number of texts
// n; the word at offset 2k (k = 1..n) gives text k's place as the stored
// value v minus v div 256. There one colour byte precedes the text, which
// ends one byte before the place of text k + 1 (the last text at the end
// of the file).
//
// Usage:
//   door::LanguageFileName = "C:\\RA\\ENGLISH.RAL";
//   door::OpenLanguageFile();
//   door::GetLangString(68)   // "`A14:YN= Continue? [Yes/no/=]" or the built-in text
//   door::FormatDate("12-21-94", 4)   // "21-Dec-94"
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

extern std::string LanguageFileName;  // "ENGLISH.RAL" unless configured
extern uint16_t LanguageCount;        // texts in the open file; 0 = none open
extern bool UseColourCodes;           // a text's colour becomes a colour code

// The colour code of an attribute, as written into texts: "`A" n ":".
std::string ColourCode(uint8_t attr);

// Opens LanguageFileName for reading (others may read it too). A file that
// cannot be opened, or is too short for its own count, leaves no file open
// or counts only the texts whose word lies inside it.
void OpenLanguageFile();
void CloseLanguageFile();

// Text k of the language file, or its built-in default (empty when there
// is none). A place beyond the file's end, or before the text's own start,
// gives an empty text and so the default.
std::string GetLangString(uint16_t k);
// The built-in text k; empty when there is none.
std::string_view BuiltInText(uint16_t k);

// date "MM-DD-YY"; format 1 day-month-year, 2 month-day-year, 3
// year-month-day (each "NN-NN-NN "), 4 "DD-Mon-YY", 0 the caller's own
// format from the drop file (0 or above 4 there means 4). A month outside
// 1..12, a day outside 1..31 or a year beyond 99 gives "Invalid  ".
std::string FormatDate(std::string_view date, uint8_t format);
// Whether FormatDate takes the date for one (and gives no "Invalid  ").
bool IsDate(std::string_view date);

// Back to the start: no file open, the default name, colour codes on.
void ResetLanguage();

}  // namespace door
