// The text form of the event file: how events read as TOML, that every
// record comes back byte for byte (those the editor makes, the sample
// file, random bytes in every field), and the mistakes a text is refused
// for, with line, column and what is wrong.
#include "editor/text_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "editor/item_names.h"
#include "runtime/numbers.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/child_memory.h"
#include "tests/support/support.h"

namespace editortest {
namespace {

using editor::EventRecord;
using namespace rt::literals;

// Takes a file image apart into records as they lie in memory. A rest shorter than one record is
// dropped by the division, so the test that reads a file from disk checks its size first.
std::vector<EventRecord> RecordsOf(const std::string& bytes) {
  std::vector<EventRecord> records(bytes.size() / sizeof(EventRecord));
  std::memcpy(records.data(), bytes.data(), records.size() * sizeof(EventRecord));
  return records;
}

// The amount as the edit form stores what the user typed.
rt::Real48 Typed(const std::string& text) {
  double value = 0;
  int code = 0;
  rt::ValReal(text, value, code);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
  // stand in a function that returns one.
  EXPECT_EQ(code, 0) << text;
  return rt::Real48::FromDouble(value);
}

// Where the first record differs, for a readable failure.
std::string FirstDifference(const std::vector<EventRecord>& want, const std::vector<EventRecord>& got) {
  // The sizes must agree before the loop, which indexes both vectors up to the length of want.
  // Comparing bytes instead of fields also catches changes behind a line's length and in reserved
  // bytes. An empty result means no difference.
  if (want.size() != got.size())
    return std::to_string(got.size()) + " records instead of " + std::to_string(want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto* a = reinterpret_cast<const uint8_t*>(&want[i]);
    const auto* b = reinterpret_cast<const uint8_t*>(&got[i]);
    for (std::size_t k = 0; k < sizeof(EventRecord); ++k)
      if (a[k] != b[k])
        return "record " + std::to_string(i) + ", byte " + std::to_string(k) + ": " + std::to_string(a[k]) +
               " came back as " + std::to_string(b[k]);
  }
  return {};
}

// Export, import: the same bytes, and the text reads back without a mistake.
void ExpectRoundTrip(const std::vector<EventRecord>& records) {
  std::string text = editor::EventsToText(records);
  editor::TextFormResult back = editor::EventsFromText(text);
  // A failed ASSERT leaves this helper, not the test that called it, so the records are not
  // compared but the caller runs on. The text is cut to 3000 bytes to keep the message readable
  // when many records are involved.
  ASSERT_FALSE(back.mistake) << back.mistake->line << ":" << back.mistake->column << ": " << back.mistake->what << "\n"
                             << text.substr(0, 3000);
  EXPECT_EQ(FirstDifference(records, back.records), "");
}

TEST(TextForm, ShowsEachKindOfEventReadably) {
  EventRecord article = ArticleEvent(2, 50, editor::DirectionUp);
  article.EventText[0] = "Würstchen für alle"_cp437;
  article.EventText[1] = "\"Zitat\" \\ Ende";
  EventRecord cash = CashEvent(0, editor::DirectionDown);
  cash.Amount = Typed("12.34");
  cash.Marked = 1;
  EventRecord advert = AdvertEvent(9);
  advert.Active = 0;
  EventRecord extra = ExtraEvent(10);
  // A shorter line typed over a longer one leaves the rest behind its length.
  extra.EventText[0] = "Kündigt"_cp437;
  // "Kündigt" took bytes 1 to 7 of the line, behind the length in byte 0, since ü is one byte in
  // code page 437. "Geht" overwrites bytes 1 to 4, so "igt" stays at 5 to 7 and must come out as
  // raw 5 = "696774".
  extra.EventText[0] = "Geht"_cp437;
  extra.Reserved[0] = 0x7F;

  // The whole text is compared, so key order and layout count too. The advert and extra events
  // show no amount, because the item's name already gives it. Raw offset 580 is Reserved[0],
  // counted in bytes from the start of the record.
  EXPECT_EQ(editor::EventsToText(std::vector<EventRecord>{article, cash, advert, extra}),
            "# PIVARA event file: 4 events, one [[event]] each, in file order.\n"
            "# PIVARA --import-text THIS.TOML EVENTS.DAT writes the event file from it.\n"
            "\n[[event]]\n"
            "active = true\nmarked = false\narticle = \"Würstchen\"\ndirection = \"up\"\namount = 50\n"
            "text = [\n  \"Würstchen für alle\",\n  \"\\\"Zitat\\\" \\\\ Ende\",\n" +
                Repeat("  \"\",\n", 6) +
                "]\n"
                "\n[[event]]\n"
                "active = true\nmarked = true\ndirection = \"down\"\ncash = 12.34\n"
                "text = [\n  \"Konto\",\n" +
                Repeat("  \"\",\n", 7) +
                "]\n"
                "\n[[event]]\n"
                "active = false\nmarked = false\nadvert = \"Radiowerbung\"\n"
                "text = [\n  \"Werbung\",\n" +
                Repeat("  \"\",\n", 7) +
                "]\n"
                "\n[[event]]\n"
                "active = true\nmarked = false\nextra = \"Mitarbeiter\"\n"
                "text = [\n  \"Geht\",\n" +
                Repeat("  \"\",\n", 7) +
                "]\n"
                "raw = { 5 = \"696774\", 580 = \"7f\" }\n");
}

TEST(TextForm, EveryRecordTheEditorMakesComesBack) {
  std::vector<EventRecord> records;
  // Strings as a user would type them. The export has to find a decimal that leads back to the
  // same six bytes: 0.1 has no exact binary form but must still read as 0.1, and 1E3 comes out as
  // 1000.
  const char* amounts[] = {"1", "12", "99999", "0.5", "12.34", "0.1", "99.99", "1E3", "3.14159"};
  for (int article = 1; article <= editor::ArticleCount; ++article)
    for (uint8_t direction : {editor::DirectionDown, editor::DirectionUp})
      for (const char* amount : amounts) {
        EventRecord r = ArticleEvent(uint8_t(article), 0, direction);
        r.Amount = Typed(amount);
        records.push_back(r);
      }
  for (const char* amount : amounts) {
    EventRecord r = CashEvent(0, editor::DirectionUp);
    r.Amount = Typed(amount);
    records.push_back(r);
  }
  for (int item = 1; item <= editor::AdvertCount; ++item) records.push_back(AdvertEvent(item));
  // 9 is left out because there is no extra item of that number.
  for (int item : {1, 2, 3, 4, 5, 6, 7, 8, 10}) records.push_back(ExtraEvent(item));
  // Blank, marked, inactive, and the record a new file starts with.
  records.push_back(Record({}, 0));
  EventRecord marked = Record({"Markiert"});
  marked.Marked = 1;
  records.push_back(marked);
  // Every character of the code page, and lines left longer behind their length.
  EventRecord chars = Record();
  // The codes go straight into the line data, 70 to a line: 0..69, 70..139, 140..209, and the last
  // 46, 210..255, in the fourth line. Writing the data sets no length, so the next loop does.
  // Control characters, quotes and the backslash have to pass through the text's escaping this
  // way.
  for (int i = 0; i < 256; ++i) chars.EventText[i / 70].data[i % 70] = uint8_t(i);
  for (int line = 0; line < 4; ++line) chars.EventText[line].len = line < 3 ? 70 : 256 - 210;
  records.push_back(chars);
  EventRecord shortened = Record({std::string("Ein langer Text, der dann gekürzt wurde"_cp437)});
  shortened.EventText[0] = "Kurz";
  records.push_back(shortened);
  ExpectRoundTrip(records);

  // What the user typed is what the text shows.
  std::string text = editor::EventsToText(records);
  for (const char* shown :
       {"amount = 12.34\n", "amount = 0.1\n", "amount = 99999\n", "cash = 3.14159\n", "amount = 1000\n"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  EXPECT_EQ(text.find("amount_bytes"), std::string::npos) << "every amount the editor stores is a decimal";
}

TEST(TextForm, TheSampleFileComesBack) {
  std::string bytes = testsupport::ReadHostFile(EXAMPLE_EVENT_FILE);
  // RecordsOf drops a partial record at the end, so without the size check a truncated sample
  // could pass with its tail unread. An empty one could not come back at all, since a text must
  // hold at least one event.
  ASSERT_GT(bytes.size(), 0u);
  ASSERT_EQ(bytes.size() % sizeof(EventRecord), 0u);
  ExpectRoundTrip(RecordsOf(bytes));
}

TEST(TextForm, RandomBytesInEveryFieldComeBack) {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(1085);
  std::string bytes(1000 * sizeof(EventRecord), '\0');
  for (char& b : bytes) b = char(random());
  std::vector<EventRecord> records = RecordsOf(bytes);
  // Flags, kinds and amounts of every sort, not just random noise.
  for (std::size_t i = 0; i < records.size(); ++i) {
    EventRecord& r = records[i];
    if (i % 3 == 0) r.Active = uint8_t(i % 2), r.Marked = uint8_t(i / 2 % 2);
    if (i % 5 == 0) r.AffectsAdvert = uint8_t(i % 3), r.AffectsExtra = uint8_t(i / 3 % 3);
    if (i % 7 == 0) r.Amount = rt::Real48::FromDouble(double(i % 12));
    if (i % 11 == 0) r.Amount.bytes[0] = 0;  // zero exponent, other bytes not: no number gives them
    if (i % 13 == 0) r.Article = 0, r.AffectsAdvert = 0, r.AffectsExtra = 0;
  }
  ExpectRoundTrip(records);
  std::string text = editor::EventsToText(records);
  // The round trip would also pass if the mix missed a branch of the writer. These three searches
  // show that amounts needing their bytes, cash events and named advert items really occurred.
  EXPECT_NE(text.find("amount_bytes = \"00"), std::string::npos);
  EXPECT_NE(text.find("cash = "), std::string::npos);
  EXPECT_NE(text.find("advert = \""), std::string::npos);
}

TEST(TextForm, AmountsAtTheEdgesOfTheRealComeBack) {
  // The largest, the smallest, both signs, every fraction bit, and a zero
  // exponent with a sign or fraction bytes behind it.
  const uint8_t amounts[][6] = {
      // clang-format off
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0, 0, 0, 0, 0},
      {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0x01, 0, 0, 0, 0, 0},              {0x01, 0, 0, 0, 0, 0x80},
      {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0x81, 0x01, 0, 0, 0, 0},           {0x00, 0, 0, 0, 0, 0x80},
      {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}, {0x91, 0x00, 0x00, 0x80, 0x4F, 0x43},
  };
  // clang-format on
  std::vector<EventRecord> records;
  for (const auto& bytes : amounts)
    for (uint8_t article : {0, 4}) {
      EventRecord r = Record();
      // The same bytes go through both keys: without an article the amount is written as cash,
      // with article 4 as amount.
      r.Article = article;
      std::memcpy(r.Amount.bytes, bytes, 6);
      records.push_back(r);
    }
  ExpectRoundTrip(records);
  std::string text = editor::EventsToText(records);
  EXPECT_NE(text.find("amount = 99999\n"), std::string::npos) << "91 00 00 80 4F 43 is 99999";
  // The decimal 0 alone would come back as six zero bytes and lose the sign bit in the last one,
  // so the bytes are written beside it.
  EXPECT_NE(text.find("cash = 0\namount_bytes = \"000000000080\"\n"), std::string::npos) << "minus zero";
}

TEST(TextForm, ALengthBeyondTheLineStaysInRaw) {
  EventRecord r = Record();
  // A line is 71 bytes, length first, so the line at index 2 starts at byte 142, and 200 is "c8".
  // The text shows the 70 characters there are; the length, which they cannot express, goes to
  // raw. SpareText[0] starts at 780, and its raw bytes are the length 5 and then "Spare".
  r.EventText[2].len = 200;
  std::memset(r.EventText[2].data, 'x', 70);
  r.SpareText[0] = "Spare";
  std::string text = editor::EventsToText(std::vector<EventRecord>{r});
  EXPECT_NE(text.find("  \"" + std::string(70, 'x') + "\",\n"), std::string::npos);
  EXPECT_NE(text.find("raw = { 142 = \"c8\", 780 = \"055370617265\" }\n"), std::string::npos) << text;
  ExpectRoundTrip({r});
}

// One refused text and the place where the mistake is reported, line and column counted from 1.
// The field what holds the beginning of the message, so long lists of names need not be spelled to
// the end. The field name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct Broken {
  const char* name;
  std::string text;
  int line, column;
  std::string what;
};

std::string BrokenName(const testing::TestParamInfo<Broken>& info) { return info.param.name; }
// gtest finds this function through the namespace of its argument. Without it a failure would
// print the object's raw bytes.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

class BrokenText : public testing::TestWithParam<Broken> {};

TEST_P(BrokenText, IsRefusedWithWhereAndWhat) {
  const Broken& b = GetParam();
  editor::TextFormResult got = editor::EventsFromText(b.text);
  // The checks below read through the optional, so the test has to stop here if the text was
  // accepted.
  ASSERT_TRUE(got.mistake);
  // Refusal is all or nothing: even when the first event is fine and the second holds the mistake,
  // EventsFromText hands back no record.
  EXPECT_EQ(got.records.size(), 0u);
  EXPECT_EQ(got.mistake->line, b.line);
  EXPECT_EQ(got.mistake->column, b.column);
  EXPECT_EQ(got.mistake->what.substr(0, b.what.size()), b.what);
}

const std::string kEvent = "[[event]]\nactive = true\n";

// An unknown key is reported at the key, an unknown item name at the value. In RawTwice the entry
// at 580 holds two bytes and so already covers 581. Nesting is reported at the 17th opening:
// behind the seven characters of "text = " that is column 24, and with six characters for "raw = "
// and for each "{ a = " it is 6 + 16 * 6 + 1 = 103. An array or string that does not end is
// reported where it opens, not where the limit is reached.
const Broken kBroken[] = {
    // clang-format off
    {"Empty", "", 1, 1, "no [[event]] in the text; an event file holds at least one"},
    {"OnlyAComment", "# nothing\n", 1, 1, "no [[event]] in the text"},
    {"NotToml", kEvent + "article = Cola\n", 3, 11, "Error while parsing value: could not determine value type"},
    {"UnterminatedString", kEvent + "text = [\"offen]\n", 3, 16, "Error while parsing string: unescaped control"},
    {"DuplicateKey", kEvent + "active = false\n", 3, 10,
     "Error while parsing key-value pair: cannot redefine existing boolean 'active'"},
    {"NotUtf8", kEvent + "text = [\"\xFC\"]\n", 3, 9, "Encountered invalid utf-8 sequence"},
    {"UnknownTopLevelKey", "version = 2\n" + kEvent, 1, 1,
     "unknown key \"version\"; the text holds [[event]] tables only"},
    {"EventNotATable", "event = [1]\n", 1, 10, "each event is a table: [[event]]"},
    {"UnknownKey", kEvent + "artikel = \"Cola\"\n", 3, 1, "unknown key \"artikel\" in an event"},
    {"FirstMistakeInTextOrder", kEvent + "zz = 1\naa = 2\n", 3, 1, "unknown key \"zz\""},
    {"UnknownArticle", kEvent + "article = \"Colaa\"\n", 3, 11, "unknown article \"Colaa\"; the articles are Pommes"},
    {"ArticleTooLarge", kEvent + "article = 256\n", 3, 11, "article is an article's name or a number 0..255"},
    {"ActiveAsText", kEvent + "marked = \"ja\"\n", 3, 10, "marked is true or false"},
    {"NegativeByte", "[[event]]\nactive = -1\n", 2, 10, "active is true or false"},
    {"UnknownDirection", kEvent + "direction = \"hoch\"\n", 3, 13, "direction is \"up\", \"down\" or a number"},
    {"UnknownAdvertItem", kEvent + "advert = \"Kino\"\n", 3, 10, "unknown advert item \"Kino\"; the items are"},
    {"ExtraNineHasNoName", kEvent + "extra = \"Neun\"\n", 3, 9, "unknown extra item \"Neun\""},
    {"AmountAsText", kEvent + "amount = \"zwölf\"\n", 3, 10, "amount is a number"},
    {"AmountTooLarge", kEvent + "amount = 1e39\n", 3, 10, "amount does not fit the 6-byte real"},
    {"AmountNotFinite", kEvent + "cash = inf\n", 3, 8, "cash does not fit the 6-byte real"},
    {"CashAndAmount", kEvent + "cash = 1\namount = 1\n", 4, 10, "cash and amount are both given"},
    {"CashWithAnArticle", kEvent + "article = \"Cola\"\ncash = 5\n", 4, 8,
     "cash is the amount of an event without article, advert or extra"},
    {"AmountDisagreesWithItem", kEvent + "advert = \"Werbewand\"\namount = 7\n", 4, 10,
     "amount says 7, but advert \"Werbewand\" says 6"},
    {"AmountBytesShort", kEvent + "amount_bytes = \"0102\"\n", 3, 16, "amount_bytes is 6 bytes"},
    {"AmountBytesNotHex", kEvent + "amount_bytes = \"zz0000000000\"\n", 3, 16,
     "amount_bytes is a string of hexadecimal digits in pairs"},
    {"AmountBytesDisagree", kEvent + "amount = 5\namount_bytes = \"000000000001\"\n", 4, 16,
     "amount_bytes says 0, but amount says 5"},
    {"AmountBytesOfAnotherDecimal", kEvent + "cash = 0.1\namount_bytes = \"7ecdcccccc4c\"\n", 4, 16,
     "amount_bytes says 0.2, but cash says 0.1"},
    {"TextNotAnArray", kEvent + "text = \"Hallo\"\n", 3, 8, "text is an array of up to 8 lines"},
    {"NineLines", kEvent + "text = [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]\n", 3, 41,
     "text holds 9 lines; an event has 8"},
    {"LineNotAString", kEvent + "text = [\"a\", 2]\n", 3, 14, "text line 2 is a string"},
    {"LineTooLong", kEvent + "text = [\"" + std::string(71, 'x') + "\"]\n", 3, 9,
     "text line 1 has 71 characters; a line holds 70"},
    {"CharacterWithoutCp437Form", kEvent + "text = [\"\", \"5 €\"]\n", 3, 13,
     "text line 2: character 3, \"€\", has no form in code page 437"},
    {"RawNotATable", kEvent + "raw = \"00\"\n", 3, 7, "raw is a table of offsets"},
    {"RawOffsetNotANumber", kEvent + "raw = { x = \"01\" }\n", 3, 9, "raw offset \"x\" is not a number 0..1084"},
    {"RawOffsetBeyondTheRecord", kEvent + "raw = { 1085 = \"01\" }\n", 3, 9, "raw offset \"1085\" is not a number"},
    {"RawRunsPastTheEnd", kEvent + "raw = { 1084 = \"0102\" }\n", 3, 16, "raw bytes at 1084 run past the end"},
    {"RawOddDigits", kEvent + "raw = { 580 = \"012\" }\n", 3, 15, "raw 580 is a string of hexadecimal digits in pairs"},
    {"RawOverKeyedByte", kEvent + "raw = { 579 = \"01\" }\n", 3, 15, "raw byte 579 belongs to active, which its own key gives"},
    {"RawTwice", kEvent + "raw = { 580 = \"0101\", 581 = \"01\" }\n", 3, 29, "raw gives byte 581 twice"},
    {"MistakeInASecondEvent", kEvent + "\n[[event]]\narticle = 0\nmarked = 3.5\n", 6, 10, "marked is true or false"},
    {"SyntaxMistakeInAThirdEvent", kEvent + kEvent + "[[event]]\nactive = tru\n", 6, 13,
     "Error while parsing boolean"},
    {"EventGivenBothWays", "event = [{ active = true }]\n" + kEvent, 1, 1,
     "event is given as an array here and as [[event]] below"},

    // clang-format on
    // Values that could mean two things: what to write instead.
    {"AdvertAsNumber", kEvent + "advert = 6\n", 3, 10,
     "advert is an item's name, true or false: for the advertising item 6 write advert = \"Werbewand\""},
    {"AdvertOneIsItemOrFlag", kEvent + "advert = 1\n", 3, 10,
     "advert is an item's name, true or false: for the advertising item 1 write advert = \"Handzettel (klein)\"; "
     "for the flag alone, advert = true"},
    {"ExtraZero", kEvent + "extra = 0\n", 3, 9, "extra is an item's name, true or false: write extra = false"},
    {"ExtraNineAsNumber", kEvent + "extra = 9\n", 3, 9,
     "extra is an item's name, true or false; there is no extra item 9 (the items are Preistafel, "},
    {"ExtraByteAsNumber", kEvent + "extra = 42\n", 3, 9,
     "extra is an item's name, true or false; a byte of 42 there is written raw = { 577 = \"2a\" }"},
    {"ActiveAsNumber", "[[event]]\nactive = 1\n", 2, 10, "active is true or false: write active = true"},
    {"MarkedByteAsNumber", kEvent + "marked = 2\n", 3, 10,
     "marked is true or false; a byte of 2 there is written raw = { 779 = \"02\" }"},
    {"ArticleWithoutDirection", kEvent + "article = \"Cola\"\namount = 12\n", 4, 10,
     "an article's amount goes up or down: add direction = \"up\" or direction = \"down\" (or direction = 0 for "
     "neither)"},
    {"CashWithoutDirection", kEvent + "cash = 5\n", 3, 8, "cash goes up or down: add direction = \"up\""},
    {"CashTooSmall", kEvent + "direction = \"up\"\ncash = 1e-45\n", 4, 8,
     "cash 1e-45 is nearer 0 than the 6-byte real holds (the smallest is about 2.93874e-39); write 0 or a larger "
     "amount"},
    {"DecimalComma", kEvent + "direction = \"up\"\ncash = 12,5\n", 4, 10,
     "Error while parsing key-value pair: expected a comment or whitespace, saw ','; a decimal takes a point: write "
     "cash = 12.5"},

    // Texts that would overwhelm the parser, refused before it sees them.
    {"ManyDottedParts", Repeat("a.", 49999) + "a = 1\n" + kEvent, 1, 1, "a key of more than 16 dotted parts"},
    {"ManyDottedPartsInAHeader", kEvent + "[" + Repeat("a.", 49999) + "a]\n", 3, 2,
     "a key of more than 16 dotted parts"},
    {"LongQuotedKey", kEvent + "\"" + std::string(300, 'k') + "\" = 1\n", 3, 1, "a key of more than 256 bytes"},
    {"LongKeyAfterAStrayByte", kEvent + "\x80" + std::string(300, 'k') + " = 1\n", 3, 1,
     "a key of more than 256 bytes"},
    {"DeepArrays", kEvent + "text = " + std::string(50000, '[') + "\n", 3, 24,
     "arrays and tables nest more than 16 deep"},
    {"DeepInlineTables", kEvent + "raw = " + Repeat("{ a = ", 100) + "\n", 3, 103,
     "arrays and tables nest more than 16 deep"},
    {"HugeTable", kEvent + "# " + std::string(300 * 1024, 'x') + "\n", 1, 1,
     "this [[event]] runs to more than 256 KiB"},
    {"UnendedArraySwallowsTheTablesBehind", kEvent + "text = [\"a\",\n" + Repeat(kEvent, 20000), 3, 8,
     "the array opened here does not end within 256 KiB: a ] is missing"},
    {"UnendedStringSwallowsTheTablesBehind", kEvent + "text = [\"a\", \"\"\"b\n" + Repeat(kEvent, 20000), 3, 14,
     "the string opened here with \"\"\" does not end within 256 KiB"},
    {"HugeTextBeforeTheFirstEvent", "# " + std::string(300 * 1024, 'x') + "\n" + kEvent, 1, 1,
     "the text before the first [[event]] runs to more than 256 KiB"},
};
// Each row becomes a test of its own, named after the row, so one can be run or fail alone.
INSTANTIATE_TEST_SUITE_P(Mistakes, BrokenText, testing::ValuesIn(kBroken), BrokenName);

// The nearest 6-byte real to 0.1 is 7d cd cc cc cc 4c, about 1.6 times 2^-4. Decimal and bytes
// agree here because the decimal rounds to those bytes, though it does not equal them exactly. A
// first byte of 7e doubles the value, which is why the table above has 0.2 against 0.1.
TEST(TextForm, BytesBesideTheDecimalTheyComeFromAgree) {
  editor::TextFormResult got =
      editor::EventsFromText("[[event]]\ndirection = \"up\"\ncash = 0.1\namount_bytes = \"7dcdcccccc4c\"\n");
  ASSERT_FALSE(got.mistake) << got.mistake->what;
  EXPECT_EQ(got.records.at(0).Amount, rt::Real48::FromDouble(0.1));
}

TEST(TextForm, WhatTheEditorWouldNotWriteIsStillRead) {
  // Lines left out are empty, numbers stand for names, a full line takes a longer length.
  editor::TextFormResult got =
      editor::EventsFromText("[[event]]\narticle = 4\ndirection = 2\nadvert = true\namount = 3\ntext = [\"" +
                             std::string(70, 'y') + "\"]\nraw = { 0 = \"ff\" }\n");
  ASSERT_FALSE(got.mistake) << got.mistake->what;
  ASSERT_EQ(got.records.size(), 1u);
  const EventRecord& r = got.records[0];
  EXPECT_EQ(r.Article, 4);
  EXPECT_EQ(r.Direction, editor::DirectionUp);
  // advert = true sets the flag alone, so the amount comes from its own key; an item's name would
  // have given both.
  EXPECT_EQ(r.AffectsAdvert, 1);
  EXPECT_EQ(r.Amount, rt::Real48::FromDouble(3));
  // The text has no active key, and the byte is then 0, so the event is inactive.
  EXPECT_EQ(r.Active, 0);
  // Raw byte 0 is the length of the first line. It is taken because the line fills its 70
  // characters; for a shorter line the text's own length wins.
  EXPECT_EQ(r.EventText[0].len, 255);
  EXPECT_EQ(r.EventText[0].str(), std::string(70, 'y'));
  EXPECT_EQ(r.EventText[1].len, 0);
}

TEST(TextForm, FlagBytesBeyondOneAndAnAmountGoingNowhereAreSpelledOut) {
  // Bytes the editor never writes: true and false are 1 and 0 alone, and
  // an amount without a direction says direction = 0.
  EventRecord r = Record({"Roh"});
  r.Active = 7;
  r.Marked = 3;
  // 2 is neither false nor true, so no advert key is written and the byte goes to raw 576. It
  // still keeps the record from being a cash event, which is why the key below is amount and not
  // cash.
  r.AffectsAdvert = 2;
  r.Amount = rt::Real48::FromDouble(5);
  EventRecord article = ArticleEvent(4, 12, 0);
  // The first event shows neither active nor marked, since their bytes 7 and 3 stand in raw at 579
  // and 779. The second spells out direction = 0, because an article's amount without a direction
  // is refused on reading.
  EXPECT_EQ(editor::EventsToText(std::vector<EventRecord>{r, article}),
            "# PIVARA event file: 2 events, one [[event]] each, in file order.\n"
            "# PIVARA --import-text THIS.TOML EVENTS.DAT writes the event file from it.\n"
            "\n[[event]]\n"
            "direction = 0\namount = 5\n"
            "text = [\n  \"Roh\",\n" +
                Repeat("  \"\",\n", 7) +
                "]\n"
                "raw = { 576 = \"02\", 579 = \"07\", 779 = \"03\" }\n"
                "\n[[event]]\n"
                "active = true\nmarked = false\narticle = \"Cola\"\ndirection = 0\namount = 12\n"
                "text = [\n  \"Artikel\",\n" +
                Repeat("  \"\",\n", 7) + "]\n");
  ExpectRoundTrip({r, article});
}

// A text as people change it: the export of a record, one edit in it, and
// what the record then holds.
struct HandEdit {
  const char* name;
  EventRecord before;
  // The first place where find occurs in the export is replaced, and no other.
  std::string find, replace;
  std::function<void(EventRecord&)> edit;  // what the edit does to the record
};

std::string HandEditName(const testing::TestParamInfo<HandEdit>& info) { return info.param.name; }
void PrintTo(const HandEdit& e, std::ostream* os) { *os << e.name; }

class HandEdited : public testing::TestWithParam<HandEdit> {};

TEST_P(HandEdited, ReadsAsMeant) {
  const HandEdit& e = GetParam();
  std::string text = editor::EventsToText(std::vector<EventRecord>{e.before});
  std::size_t at = text.find(e.find);
  ASSERT_NE(at, std::string::npos) << e.find << " not in\n" << text;
  text.replace(at, e.find.size(), e.replace);
  editor::TextFormResult got = editor::EventsFromText(text);
  ASSERT_FALSE(got.mistake) << got.mistake->line << ":" << got.mistake->column << ": " << got.mistake->what << "\n"
                            << text;
  // Starting from the old record makes the check strict: a byte that the edit does not name has to
  // come back unchanged, including old text behind a shortened line.
  EventRecord want = e.before;
  e.edit(want);
  EXPECT_EQ(FirstDifference({want}, got.records), "") << text;
}

EventRecord Shortened() {
  EventRecord r = Record({std::string("Ein langer Text, der dann gekürzt wurde"_cp437)});
  // The longer text stays from its fifth character on, behind the new length, and the export
  // carries it in raw.
  r.EventText[0] = "Kurz";
  return r;
}

EventRecord LongLength() {
  EventRecord r = Record({std::string(70, 'x')});
  // The export shows all 70 characters and puts the length into raw as 0 = "c8".
  r.EventText[0].len = 200;
  return r;
}

// In the two cases that add raw to "abc", the text wins and nothing changes: byte 2 is the "b",
// and byte 71 is the length of the second line, which is not full and so takes no other length.
// 2e-39 lies nearer to the smallest 6-byte real, about 2.94e-39, than to 0 and becomes that
// number. In the last case TOML drops the line break right after ''' and keeps the next, so the
// line begins with [[event]] without opening an event.
const HandEdit kHandEdits[] = {
    // The line's own text takes the place of what the shorter line left
    // behind; beyond its new length the old bytes stay.
    {"LengthenAShortenedLine", Shortened(), "\"Kurz\"", "\"Kurz, aber nicht mehr so kurz\"",
     [](EventRecord& r) { r.EventText[0] = "Kurz, aber nicht mehr so kurz"; }},
    {"LengthenItToTheFullLine", Shortened(), "\"Kurz\"", "\"" + std::string(70, 'L') + "\"",
     [](EventRecord& r) { r.EventText[0] = std::string(70, 'L'); }},
    // A length beyond 70 in raw belongs to the full line; shortened, the
    // line's own length wins.
    {"ShortenALineOfALongerLength", LongLength(), "\"" + std::string(70, 'x') + "\"", "\"kurz\"",
     [](EventRecord& r) {
       // Assigning a string leaves the bytes behind it alone, so the line is zeroed first. Its old
       // x characters stood in the text and not in raw, so they go with the edit.
       r.EventText[0] = rt::ShortString<70>{};
       r.EventText[0] = "kurz";
     }},
    {"RawUnderTheText", Record({"abc"}), "]\n", "]\nraw = { 2 = \"41\" }\n", [](EventRecord&) {}},
    {"RawLengthOfAShortLine", Record({"abc"}), "]\n", "]\nraw = { 71 = \"c8\" }\n", [](EventRecord&) {}},
    // What the refusals of ambiguous values say to write.
    // clang-format off
    {"AdvertByName", AdvertEvent(9), "\"Radiowerbung\"", "\"Werbewand\"",
     [](EventRecord& r) { r.Amount = rt::Real48::FromDouble(6); }},
    {"AnArticleGoingNowhere", ArticleEvent(4, 12, editor::DirectionUp), "direction = \"up\"", "direction = 0",
     [](EventRecord& r) { r.Direction = 0; }},
    {"AFlagByteThroughRaw", Record({"x"}), "marked = false\n", "raw = { 779 = \"02\" }\n",
     [](EventRecord& r) { r.Marked = 2; }},
    {"CashOfTheSmallestReal", CashEvent(1, editor::DirectionUp), "cash = 1", "cash = 2e-39",
     [](EventRecord& r) { r.Amount = rt::Real48{{1, 0, 0, 0, 0, 0}}; }},
    // A line over several lines of the text, with what looks like a header.
    {"TextSpreadOverLines", Record({"a"}), "text = [\n  \"a\",", "text = [\n  '''\n[[event]]\n# x''',",
     [](EventRecord& r) { r.EventText[0] = "[[event]]\n# x"; }},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Edits, HandEdited, testing::ValuesIn(kHandEdits), HandEditName);

TEST(TextForm, TablesAreFoundWhereverTomlPutsThem) {
  // Headers spelled as TOML allows, a byte order mark, and a line that
  // only looks like a header inside a comment.
  const std::string texts[] = {
      "\xEF\xBB\xBF[[event]]\n[[event]]\n",
      "[[event]]\n  [[ event ]]  # two\n",
      "[[event]]\n[[\"event\"]]\n",
      "[[event]]\n[['event']]\n",
      "[[event]]\n# [[event]]\n[[event]]\n[event.raw]\n580 = \"01\"\n",
  };
  for (const std::string& text : texts) {
    editor::TextFormResult got = editor::EventsFromText(text);
    ASSERT_FALSE(got.mistake) << text << ": " << got.mistake->line << ": " << got.mistake->what;
    EXPECT_EQ(got.records.size(), 2u) << text;
  }
  // [event.raw] belongs to the event opened last, so its byte 580 lands in the second record.
  EXPECT_EQ(editor::EventsFromText(texts[4]).records.at(1).Reserved[0], 1);

  // An array over several lines holds a line that starts like a header.
  editor::TextFormResult nested = editor::EventsFromText("[[event]]\ntext = [\n[[\"x\"]],\n]\n[[event]]\n");
  ASSERT_TRUE(nested.mistake);
  EXPECT_EQ(nested.mistake->line, 3);
  EXPECT_EQ(nested.mistake->what, "text line 1 is a string");
}

TEST(TextForm, MoreEventsThanADosFileHoldsAreRefusedBeforeAnyIsRead) {
  std::string text;
  // A header with its line break is ten bytes, which makes almost 40 MB, so the room is taken at
  // once instead of in growing steps.
  text.reserve((editor::MaxTextEvents + 1) * 10);
  for (uint64_t i = 0; i <= editor::MaxTextEvents; ++i) text += "[[event]]\n";
  int read = 0;
  std::optional<editor::TextFormMistake> mistake = editor::ReadEventText(text, [&](const EventRecord&) { ++read; });
  ASSERT_TRUE(mistake);
  // The loop writes one header more than the limit, each on its own line, so this is the line of
  // the first event too many.
  EXPECT_EQ(mistake->line, int(editor::MaxTextEvents + 1));
  EXPECT_EQ(mistake->what,
            "more than 3958495 events: their records would pass the 4 GiB (2^32 - 1 bytes) a DOS file holds");
  // The events are counted before the first record is handed over, so a caller that writes records
  // as they come has written nothing when the text is refused for its number of events.
  EXPECT_EQ(read, 0);
  // A record is 1085 bytes: 3958495 of them make 4,294,967,075 bytes, 220 below 2^32 - 1, and one
  // more goes past it.
  EXPECT_LE(editor::MaxTextEvents * sizeof(EventRecord), 0xFFFFFFFFu);
  EXPECT_GT((editor::MaxTextEvents + 1) * sizeof(EventRecord), 0xFFFFFFFFu);
}

TEST(TextForm, TheReaderTakesATextInAnyPiecesAndHandsOverEachTableOnceTheNextBegins) {
  const std::vector<EventRecord> records = Numbered(3);
  const std::string text = editor::EventsToText(records) + "\n[[event]]\narticle = \"Kola\"\n";
  // Whole, a byte at a time, and in pieces that cut tables and lines.
  for (std::size_t piece : {text.size(), std::size_t(1), std::size_t(7), std::size_t(100)}) {
    SCOPED_TRACE(piece);
    std::vector<EventRecord> got;
    editor::EventTextReader reader([&](const EventRecord& r) { got.push_back(r); });
    // substr shortens the last piece at the end of the text. What Read returns is not looked at,
    // since End has to report the mistake for each size of piece.
    for (std::size_t at = 0; at < text.size(); at += piece) reader.Read(std::string_view(text).substr(at, piece));
    std::optional<editor::TextFormMistake> mistake = reader.End();
    ASSERT_TRUE(mistake);
    // Two comment lines, then 14 lines for each of three events (a blank, the header, two flags,
    // the opening of text, eight lines and the closing bracket), then a blank, the header and the
    // article: 2 + 42 + 3 = 47, the same sum as here.
    EXPECT_EQ(mistake->line, 3 + 14 * 3 + 2);
    EXPECT_EQ(mistake->what.substr(0, 22), "unknown article \"Kola\"");
    // Unlike EventsFromText, the reader has by now handed over the events before the mistake, so
    // its caller must be ready to hold records from a text that is refused later.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(Bytes(got), Bytes(records));
  }

  // A table is read as soon as the next one begins, not at the end.
  int taken = 0;
  editor::EventTextReader reader([&](const EventRecord&) { ++taken; });
  EXPECT_TRUE(reader.Read("[[event]]\nactive = true\n"));
  EXPECT_EQ(taken, 0);
  // Half a header decides nothing: the reader keeps it until the rest comes, and the first table
  // stays unread.
  EXPECT_TRUE(reader.Read("[[ev"));
  EXPECT_EQ(taken, 0);
  EXPECT_TRUE(reader.Read("ent]]\n"));
  EXPECT_EQ(taken, 1);
  // A mistake stops it: what comes after is not read.
  EXPECT_FALSE(reader.Read("active = 2\n[[event]]\n"));
  // The bad value was found when the header behind it closed its table. From then on Read returns
  // false, and End still gives the mistake.
  EXPECT_FALSE(reader.Read("[[event]]\n"));
  EXPECT_EQ(taken, 1);
  ASSERT_TRUE(reader.End());
}

TEST(TextForm, ReadingTableByTableKeepsMemoryToTheText) {
  // 100,000 events are 108 MB of records; read one at a time, the reader
  // holds little more than the text.
  const int events = 100000;
  const std::string text = Repeat("[[event]]\nactive = true\ntext = [\"Ereignis\"]\n", events);
  // The reading runs in a child process so that the growth measured is its own and not that of
  // other tests.
  testsupport::ChildRun run = testsupport::RunInChild([&] {
    long read = 0;
    std::optional<editor::TextFormMistake> mistake =
        editor::ReadEventText(text, [&](const EventRecord& r) { read += r.Active; });
    // Each event has active = true, so the sum of the flags counts the records read and must equal
    // events; -1 stands for a mistake.
    return mistake ? -1 : read;
  });
  ASSERT_TRUE(run.ended) << run.how;
  EXPECT_EQ(run.result, events);
  if (testsupport::PeakMemoryIsTheProgramsOwn) {
    // At 44 bytes an event the text is about 4297 KiB, which puts the limit near 29,300 KiB.
    // Holding all the records at once would take about 106,000 KiB and fail.
    EXPECT_LT(run.grownKiB, long(3 * text.size() / 1024 + 16 * 1024)) << "text of " << text.size() / 1024 << " KiB";
  }
}

}  // namespace
}  // namespace editortest
