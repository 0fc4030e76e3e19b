/*
 * Looks up texts by number in the language file and falls back on a built-in table, and builds
 * dates whose month names come from the same lookup. OpenLanguageFile leaves the file open and
 * keeps its size and count; GetLangString then seeks and reads afresh for each text, caching
 * nothing. A LanguageCount of 0 sends every lookup to the table, so texts can be asked for before
 * a file is opened. FormatDate may also take its format from the drop file image.
 */
#include "door/language.h"

#include <algorithm>
#include <array>
#include <vector>

#include "door/door_files.h"
#include "door/drop_files.h"
#include "door/file_fields.h"
#include "strutil/strutil.h"

namespace door {

std::string LanguageFileName = "ENGLISH.RAL";
uint16_t LanguageCount = 0;
bool UseColourCodes = true;

namespace {

// The table of these must stay in ascending order of number, since BuiltInText searches it by
// halves.
struct BuiltIn {
  uint16_t number;
  const char* text;
};

// The English texts the door can do without a language file, by number.
constexpr BuiltIn kBuiltIn[] = {
    {1, "Y Yes"},
    {2, "N No"},
    {37, "Sorry, but your access to this system has been suspended by the sysop."},
    {40, "minutes"},
    {64, "Sorry, daily time limit exceeded -- call back tomorrow."},
    {65, "WARNING -- Time remaining:"},
    {66, "* User Inactivity Timeout, Disconnecting *"},
    {67, "You are about to be disconnected for inactivity!"},
    {68, "YN= Continue? [Yes/no/=]"},
    {69, "Sysop breaking in for a chat:"},
    {71, "Sysop chat mode ended"},
    {98, "Choose a user (enter the line number): "},
    {99, "Sorry, there isn't anyone on that line"},
    {100, "doesn't wish to be disturbed."},
    {102, "Message to"},
    {104, "Aborted."},
    {105, "Processing..."},
    {106, "Message sent"},
    {117, "ON "},
    {118, "OFF"},
    {168, "Callers On-Line to"},
    {169, "Name                         Line   BaudRate   Status     Location"},
    {170, "Browsing"},
    {171, "File Xfer"},
    {172, "Messages"},
    {173, "Door"},
    {174, "Sysop Chat"},
    {175, "Quest'naire"},
    {251, "Sunday"},
    {252, "Monday"},
    {253, "Tuesday"},
    {254, "Wednesday"},
    {255, "Thursday"},
    {256, "Friday"},
    {257, "Saturday"},
    {258, "Press (Enter) to continue:"},
    {272, "There is no message text!"},
    {273, "Delete starting at line #"},
    {274, "Delete ending   at line #"},
    {275, "Enter line # to edit"},
    {276, "Maximum length exceeded!"},
    {283, "Begin your message now. Words are wrapped automaticaly."},
    {284, "Maximum of"},
    {285, "lines"},
    {286, "characters per line"},
    {287, "Functions available:"},
    {288, "lines in text"},
    {289, "D Delete"},
    {290, "E Edit line"},
    {291, "R Replace"},
    {292, "I Insert"},
    {293, "H Help"},
    {294, "C Continue"},
    {295, "L List text"},
    {296, "S Save"},
    {297, "Q Quit"},
    {298, "Select:"},
    {299, "Are you sure"},
    {301, "Saving message to disk ..."},
    {302, "Subject :"},
    {303, "Enter the name to use :"},
    {304, "Verifying user ..."},
    {305, "You can't use another user's name!"},
    {306, "You can't use that name, try another"},
    {307, "To      :"},
    {322, "From    :"},
    {332, "Private"},
    {384, "Jan"},
    {385, "Feb"},
    {386, "Mar"},
    {387, "Apr"},
    {388, "May"},
    {389, "Jun"},
    {390, "Jul"},
    {391, "Aug"},
    {392, "Sep"},
    {393, "Oct"},
    {394, "Nov"},
    {395, "Dec"},
    {477, "DD-MM-YY"},
    {478, "MM-DD-YY"},
    {479, "YY-MM-DD"},
    {480, "DD-Mmm-YY"},
    {489, "Nobody"},
    {651, "Unknown"},
    {652, "Male"},
    {653, "Female"},
};

// Shared by the functions below: the open file and its size, which bounds every read.
// CloseLanguageFile sets the size back to 0, after which ReadAt returns nothing.
rt::File languageFile;
uint32_t languageSize = 0;

// Bytes of the open language file; fewer when it ends sooner.
std::vector<uint8_t> ReadAt(uint32_t offset, uint32_t count) {
  std::vector<uint8_t> out;
  if (offset >= languageSize) return out;
  count = std::min(count, languageSize - offset);
  out.resize(count);
  Unchecked unchecked;
  rt::Seek(languageFile, int32_t(offset));
  uint16_t done = 0;
  // Callers ask for 256 bytes at most (a colour byte and 255 characters), so the count fits 16
  // bits. After a failed Seek the read is skipped and done stays 0, which gives an empty result.
  if (rt::IOResult() == 0) rt::BlockRead(languageFile, out.data(), uint16_t(count), &done);
  if (rt::IOResult() != 0) done = 0;
  out.resize(done);
  return out;
}

// A word that cannot be read in full comes back as 0, because GetLe16 finds too few bytes.
uint16_t WordAt(uint32_t offset) { return GetLe16(ReadAt(offset, 2), 0); }

// A stored place v stands for the offset v - v div 256.
uint32_t Place(uint16_t v) { return uint32_t(v - v / 256); }

// Keeps the last two digits, with a leading zero: 7 gives "07".
std::string TwoDigits(int n) { return std::string{char('0' + n / 10 % 10), char('0' + n % 10)}; }

}  // namespace

std::string ColourCode(uint8_t attr) { return "`A" + std::to_string(attr) + ":"; }

void OpenLanguageFile() {
  // Drops the file opened before, so that a failure below leaves the count at 0 and the built-in
  // texts in use.
  CloseLanguageFile();
  Unchecked unchecked;
  if (OpenShared(languageFile, LanguageFileName, ReadDenyWrite, 1) != 0) return;
  int32_t size = rt::FileSize(languageFile);
  if (rt::IOResult() != 0 || size < 2) {
    CloseLanguageFile();
    return;
  }
  // Must be set before WordAt is called: with a size of 0, ReadAt would return nothing and the
  // count would read as 0.
  languageSize = uint32_t(size);
  // A count beyond what the file can hold counts only the words inside it.
  uint32_t fits = (languageSize - 2) / 2;
  // A file of 10 bytes has room for (10 - 2) / 2 = 4 words after the count, so a stored count of
  // 700 becomes 4.
  LanguageCount = uint16_t(std::min<uint32_t>(WordAt(0), fits));
  if (LanguageCount == 0) CloseLanguageFile();
}

void CloseLanguageFile() {
  // The state test lets this be called with no file open, as OpenLanguageFile and ResetLanguage
  // may do.
  if (languageFile.state != rt::FileState::Closed) {
    Unchecked unchecked;
    rt::Close(languageFile);
  }
  LanguageCount = 0;
  languageSize = 0;
}

std::string_view BuiltInText(uint16_t k) {
  auto it = std::lower_bound(std::begin(kBuiltIn), std::end(kBuiltIn), k,
                             [](const BuiltIn& b, uint16_t n) { return b.number < n; });
  // The search stops at the first number not below k, which may be a later one: 3 stops at 37 and
  // so gives an empty text.
  return it != std::end(kBuiltIn) && it->number == k ? std::string_view(it->text) : std::string_view();
}

std::string GetLangString(uint16_t k) {
  std::string text;
  uint8_t colour = 0;
  if (LanguageCount > 0 && k >= 1 && k <= LanguageCount) {
    uint32_t start = Place(WordAt(2u * k));
    // The last text has no following word, so its end is set one past the file's and ReadAt cuts
    // off the excess. In a file of 100 bytes with the last text at 90, length is 10, 11 bytes are
    // asked for and 10 come: the colour and 9 characters.
    uint32_t end = k == LanguageCount ? languageSize + 1 : Place(WordAt(2u * k + 2));
    // Needs room for the colour and at least one character. It also keeps the subtraction below
    // from wrapping when the places are out of order.
    if (end > start + 1) {
      uint8_t length = uint8_t(end - start - 1);  // as a length byte holds it
      std::vector<uint8_t> bytes = ReadAt(start, 1u + length);
      if (!bytes.empty()) {
        colour = bytes[0];
        text.assign(bytes.begin() + 1, bytes.end());
      }
    }
  }
  // Noted before the trimming below, which removes a 255 at the end of the text; one further in
  // stays there.
  bool marked = text.find('\xFF') != std::string::npos;
  while (!text.empty() && (text.back() == '\0' || text.back() == '\xFF')) text.pop_back();
  if (!text.empty() && UseColourCodes && colour != 0) {
    // A 255 in the text keeps its first word (a hot-key letter) in front.
    std::size_t at = 0;
    // "Y Yes" with a 255 behind it and colour 14 becomes "Y `A14:Yes"; without a space the code
    // goes in front of the whole text.
    if (marked) {
      std::size_t space = text.find(' ');
      at = space == std::string::npos ? 0 : space + 1;
    }
    text.insert(at, ColourCode(colour));
  }
  // Comes after the colour step, so a built-in text carries no colour code. A file text of nothing
  // but zeros and 255s also ends up here.
  if (text.empty()) text = BuiltInText(k);
  return text;
}

namespace {

struct DateParts {
  int month, day, year;
};

// Takes the numbers at columns 0, 3 and 6 without looking at the separators. A part the text is
// too short for becomes -1, which IsDate refuses: "12-21" has the year -1.
DateParts PartsOf(std::string_view date) {
  date = date.substr(0, 8);
  auto part = [&](std::size_t at) { return at < date.size() ? strutil::StrToNum(date.substr(at, 2)) : -1; };
  return {part(0), part(3), part(6)};
}

}  // namespace

// The day is not checked against the month, so "02-31-94" passes.
bool IsDate(std::string_view date) {
  DateParts d = PartsOf(date);
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.year >= 0 && d.year < 100;
}

std::string FormatDate(std::string_view date, uint8_t format) {
  // Nine characters, as wide as the numeric formats with their trailing space.
  if (!IsDate(date)) return "Invalid  ";
  auto [month, day, year] = PartsOf(date);
  // The caller's format is fetched before the range test, so a 0 or a value above 4 from the image
  // also ends as 4.
  if (format == 0) format = ImageByte(drop::DateFormat);
  if (format == 0 || format > 4) format = 4;
  switch (format) {
    case 1: return TwoDigits(day) + "-" + TwoDigits(month) + "-" + TwoDigits(year) + " ";
    case 2: return TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year) + " ";
    case 3: return TwoDigits(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + " ";
    // Months 1 to 12 are texts 384 to 395. With a language file open the name may bring its colour
    // code along, which makes the result longer than nine characters.
    default: return TwoDigits(day) + "-" + GetLangString(uint16_t(383 + month)) + "-" + TwoDigits(year);
  }
}

void ResetLanguage() {
  CloseLanguageFile();
  LanguageFileName = "ENGLISH.RAL";
  UseColourCodes = true;
}

}  // namespace door
