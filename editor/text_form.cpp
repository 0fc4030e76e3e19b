/*
 * Turns event records into TOML text and back, so that a record can return with the same bytes. On
 * the way out, WriteEvent gives each event named keys and leaves whatever those keys cannot
 * express to RawText as offsets with hexadecimal bytes. On the way in, ReadEvent starts from an
 * empty record, takes the keys in text order, settles the amount, and lays the raw bytes on top
 * last. Both directions ask KeyOfByte which bytes belong to a key, so writer and reader must
 * change together. A mistake in the text is thrown as Mistake and ends up in the result of
 * EventsFromText with its line and column.
 */
#include "editor/text_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <toml++/toml.h>

#include "editor/item_names.h"
#include "platform/codepage.h"

namespace editor {

namespace {

constexpr std::size_t kRecordSize = sizeof(EventRecord);
// One length byte stands in front of the characters, so a line takes one byte more than its width.
constexpr std::size_t kLineSize = EventTextWidth + 1;
// Also serves as the end of the text: KeyOfByte takes every offset below it as part of a line, so
// the lines must fill the record from offset 0 up to here.
constexpr std::size_t kArticleAt = offsetof(EventRecord, Article);
constexpr std::size_t kAmountAt = offsetof(EventRecord, Amount);
constexpr std::size_t kDirectionAt = offsetof(EventRecord, Direction);
constexpr std::size_t kAdvertAt = offsetof(EventRecord, AffectsAdvert);
constexpr std::size_t kExtraAt = offsetof(EventRecord, AffectsExtra);
constexpr std::size_t kActiveAt = offsetof(EventRecord, Active);
constexpr std::size_t kMarkedAt = offsetof(EventRecord, Marked);
// Zero bytes this short between two non-zero ones stay inside one raw run.
constexpr std::size_t kRawGap = 8;

// The record is handled as plain memory in file layout; offsets from offsetof are valid indexes
// into this pointer.
const uint8_t* BytesOf(const EventRecord& r) { return reinterpret_cast<const uint8_t*>(&r); }
uint8_t* BytesOf(EventRecord& r) { return reinterpret_cast<uint8_t*>(&r); }

// The key that gives the byte at this offset of the record, or empty when
// only raw can: what lies behind a line's length (and the length itself
// when it is more than a line holds), SpareByte, Reserved and SpareText.
std::string KeyOfByte(const EventRecord& r, std::size_t at) {
  if (at < kArticleAt) {
    const auto& line = r.EventText[at / kLineSize];
    std::size_t pos = at % kLineSize;
    // pos 0 is the length byte, pos 1 the first character, hence <= for the characters. What the
    // answer is depends on the record's current lengths, not on the offset alone.
    bool keyed = pos == 0 ? line.len <= EventTextWidth : pos <= line.Length();
    return keyed ? "text line " + std::to_string(at / kLineSize + 1) : std::string();
  }
  if (at == kArticleAt) return "article";
  if (at >= kAmountAt && at < kAmountAt + sizeof(rt::Real48)) return "amount";
  if (at == kDirectionAt) return "direction";
  if (at == kAdvertAt) return "advert";
  if (at == kExtraAt) return "extra";
  if (at == kActiveAt) return "active";
  if (at == kMarkedAt) return "marked";
  return {};
}

// ---- Writing --------------------------------------------------------

// A TOML basic string of CP437 text. Code 0 and the no-break space are
// written as escapes: they would look like blanks.
std::string TomlString(std::string_view cp437) {
  std::string out = "\"";
  for (char ch : cp437) {
    uint8_t c = uint8_t(ch);
    char32_t u = c == 0 ? 0 : platform::UnicodeFromCp437(c);
    if (u == U'"') {
      out += "\\\"";
    } else if (u == U'\\') {
      out += "\\\\";
    } else if (u < 0x20 || u == 0x7F || u == 0xA0) {
      // Six characters and the closing zero need 7 bytes; the codes that get here are at most
      // 0xA0, so four digits are enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(u));
      out += escape;
    } else {
      platform::AppendUtf8(out, u);
    }
  }
  return out + "\"";
}

// Two lower-case digits per byte, high half first, in memory order: the bytes 01 A0 become "01a0".
// HexBytes is the inverse and also takes capitals.
std::string Hex(const uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// A flag byte: true and false for 1 and 0, any other value as its number.
std::string FlagText(uint8_t b) { return b == 1 ? "true" : b == 0 ? "false" : std::to_string(b); }

// Whether a text of the writer gives back the amount, read as the reader
// reads it. Rounded to few digits, a value near the largest can pass it.
bool GivesBack(const char* text, const rt::Real48& amount) {
  double v = std::strtod(text, nullptr);
  // The range is tested before the conversion, so FromDouble is given only values that the real
  // can hold.
  return rt::FitsReal48(v) && rt::Real48::FromDouble(v) == amount;
}

// False when the six bytes do not survive the way through a double. No decimal can then restore
// them, and WriteEvent adds amount_bytes.
bool Canonical(const rt::Real48& amount) { return rt::Real48::FromDouble(amount.ToDouble()) == amount; }

// The shortest decimal that gives back the same six bytes; whole values
// without an exponent.
std::string AmountText(const rt::Real48& amount) {
  const double v = amount.ToDouble();
  char text[64];
  // 150 is written as "150", not "1.5e+02". Below 1e15 a double holds whole numbers exactly, and
  // the digits fit a TOML integer.
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
    if (GivesBack(text, amount)) return text;
  }
  // Tries 1 digit, then 2, and so on: 0.25 becomes "0.2" at one digit, which gives another real,
  // and "0.25" at two. An amount that is not canonical finds no match and leaves with 17 digits,
  // which still agree with its amount_bytes when read.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (GivesBack(text, amount)) break;
  }
  return text;  // 17 digits always give back the double, and so the real
}

// The item an amount names exactly, or 0.
int ItemOfAmount(const rt::Real48& amount) {
  const double v = amount.ToDouble();
  // A name brings back only the plain number, so an amount of 3 can stand as item 3, while 2.5 or
  // bytes that are not canonical must be written out. The upper limit serves adverts as well as
  // extras; a number without a name is sorted out by the empty name in WriteEvent.
  if (!Canonical(amount) || v != std::trunc(v) || v < 1 || v > ExtraStaffNumber) return 0;
  return int(v);
}

// The raw runs of a record: offset and bytes, non-zero bytes only, in runs
// that never cross a byte another key gives.
std::string RawText(const EventRecord& r) {
  const uint8_t* b = BytesOf(r);
  std::string out;
  std::size_t at = 0;
  while (at < kRecordSize) {
    // Zero bytes are left out because ReadEvent begins with a value-initialised record, which
    // already has them.
    if (b[at] == 0 || !KeyOfByte(r, at).empty()) {
      ++at;
      continue;
    }
    std::size_t end = at + 1;  // one past the last non-zero byte of the run
    // end moves only on a non-zero byte, so trailing zeros never enter the run. After a byte at
    // 580, end is 581: one at 588 still joins, with seven zeros between, but one at 589 starts a
    // new run. A byte with a key stops the run, since ReadRaw would refuse it.
    for (std::size_t next = end; next < kRecordSize && next - end < kRawGap && KeyOfByte(r, next).empty(); ++next)
      if (b[next] != 0) end = next + 1;
    out += (out.empty() ? "" : ", ") + std::to_string(at) + " = \"" + Hex(b + at, end - at) + "\"";
    at = end;
  }
  return out;
}

// Writes the keys of one event; the [[event]] heading must already be in out. Zero values of
// article, advert, extra, direction and amount are left out, because the reader starts from zero.
void WriteEvent(std::string& out, const EventRecord& r) {
  auto line = [&](std::string_view key, const std::string& value) {
    out += key;
    out += " = ";
    out += value;
    out += '\n';
  };
  line("active", FlagText(r.Active));
  line("marked", FlagText(r.Marked));
  if (r.Article != 0) {
    std::string_view name = ArticleName(r.Article);
    // A number without a name is kept as a number, which ByteOf reads back.
    line("article", name.empty() ? std::to_string(r.Article) : TomlString(name));
  }

  const bool zeroAmount = r.Amount == rt::Real48{};
  const int item = ItemOfAmount(r.Amount);
  bool amountByName = false;
  auto itemKey = [&](std::string_view key, uint8_t b, uint8_t other, std::string_view name) {
    if (b == 0) return;
    // The name stands for two things, flag 1 and the amount, so it is used only when this flag is
    // 1 and the other is not. With AffectsAdvert 1 and Amount 3 the advert key gets the name of
    // item 3 and no amount line follows. With both flags at 1, both are written as true and the
    // amount stands on its own.
    if (b == 1 && other != 1 && !name.empty()) {
      line(key, TomlString(name));
      amountByName = true;
    } else {
      line(key, FlagText(b));
    }
  };
  itemKey("advert", r.AffectsAdvert, r.AffectsExtra, AdvertName(item));
  itemKey("extra", r.AffectsExtra, r.AffectsAdvert, ExtraName(item));

  if (r.Direction == DirectionUp) line("direction", "\"up\"");
  else if (r.Direction == DirectionDown) line("direction", "\"down\"");
  else if (r.Direction != 0) line("direction", std::to_string(r.Direction));

  if (!zeroAmount && !amountByName) {
    // The same condition under which ReadEvent accepts cash; loosening it here alone would produce
    // text that cannot be read back.
    bool cash = r.Article == 0 && r.AffectsAdvert == 0 && r.AffectsExtra == 0;
    line(cash ? "cash" : "amount", AmountText(r.Amount));
    // The decimal is written too, for the human reader; ReadEvent checks that both agree and then
    // takes the bytes.
    if (!Canonical(r.Amount)) line("amount_bytes", "\"" + Hex(r.Amount.bytes, sizeof r.Amount.bytes) + "\"");
  }

  out += "text = [\n";
  // All lines are written, empty ones as well, so the position in the array is the line's number.
  // TOML allows the comma after the last one.
  for (const auto& text : r.EventText) out += "  " + TomlString(text.view()) + ",\n";
  out += "]\n";
  std::string raw = RawText(r);
  if (!raw.empty()) line("raw", "{ " + raw + " }");
}

// ---- Reading --------------------------------------------------------

struct Mistake {
  toml::source_position at;
  std::string what;
};

// Leaves by exception from any depth of the reader. Being [[noreturn]], it lets callers end on it
// without a return value, and lets NumberOf go on with v set.
[[noreturn]] void Wrong(const toml::source_region& where, std::string what) {
  throw Mistake{where.begin, std::move(what)};
}
[[noreturn]] void Wrong(const toml::node& node, std::string what) { Wrong(node.source(), std::move(what)); }

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The keys of a table in the order they stand in the text, so that the
// first mistake reported is the first one a reader meets.
std::vector<std::pair<const toml::key*, const toml::node*>> InTextOrder(const toml::table& table) {
  // The table iterates by key name, not by place, hence the sort by line and then column. The
  // pointers lead into the table, which must outlive the list.
  std::vector<std::pair<const toml::key*, const toml::node*>> keys;
  for (auto&& [key, value] : table) keys.emplace_back(&key, &value);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    const toml::source_position &pa = a.first->source().begin, &pb = b.first->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return keys;
}

// Text as CP437; a character without a CP437 form is a mistake.
std::string Cp437Of(const toml::node& node, std::string_view utf8, std::string_view what) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t start = i;
    // DecodeUtf8 moves i past the character it reads; start keeps its beginning for the message. A
    // negative result means broken UTF-8, and then just one byte is quoted.
    long u = platform::DecodeUtf8(utf8.data(), utf8.size(), i);
    int c = u < 0 ? -1 : platform::Cp437FromUnicode(char32_t(u));
    // Each accepted character adds exactly one byte to out, so out.size() + 1 is the character's
    // number even when earlier ones took several UTF-8 bytes.
    if (c < 0)
      Wrong(node, std::string(what) + ": character " + std::to_string(out.size() + 1) + ", " +
                      Quoted(utf8.substr(start, u < 0 ? 1 : i - start)) + ", has no form in code page 437");
    out += char(c);
  }
  return out;
}

// A byte value given as a number. A value of another type and an integer outside 0..255 end in the
// same mistake; choices only completes its wording with the names the caller takes.
uint8_t ByteOf(const toml::node& node, std::string_view key, std::string_view choices) {
  if (const auto* n = node.as_integer()) {
    if (n->get() >= 0 && n->get() <= 255) return uint8_t(n->get());
  }
  Wrong(node, std::string(key) + " is " + std::string(choices) + " or a number 0..255");
}

// The inverse of FlagText: true and false give 1 and 0, while a number such as 2 is kept as it is.
uint8_t FlagOf(const toml::node& node, std::string_view key) {
  if (const auto* b = node.as_boolean()) return b->get() ? 1 : 0;
  return ByteOf(node, key, "true, false");
}

// A name of a list (1-based, names in CP437), or 0 when there is none.
template <class NameOf>
int NumberOfName(std::string_view utf8, int last, NameOf nameOf) {
  // The names are compared as UTF-8, exactly and with case. The first match wins, so a name must
  // be unique in its list to come back as the same number. Entries without a name are skipped, and
  // thus an empty string finds nothing.
  for (int i = 1; i <= last; ++i)
    if (!nameOf(i).empty() && platform::Cp437ToUtf8(nameOf(i)) == utf8) return i;
  return 0;
}

template <class NameOf>
std::string NameList(int last, NameOf nameOf) {
  std::string out;
  for (int i = 1; i <= last; ++i)
    if (!nameOf(i).empty()) out += (out.empty() ? "" : ", ") + platform::Cp437ToUtf8(nameOf(i));
  return out;
}

double NumberOf(const toml::node& node, std::string_view key) {
  double v;
  if (const auto* i = node.as_integer()) v = double(i->get());
  else if (const auto* f = node.as_floating_point()) v = f->get();
  else Wrong(node, std::string(key) + " is a number");
  // TOML has inf and nan as numbers, so being a number is not enough. Too large a value is refused
  // here, before any FromDouble.
  if (!std::isfinite(v) || !rt::FitsReal48(v))
    Wrong(node, std::string(key) + " does not fit the 6-byte real (at most about 1.7e38)");
  return v;
}

std::vector<uint8_t> HexBytes(const toml::node& node, std::string_view key) {
  const auto* s = node.as_string();
  std::vector<uint8_t> out;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // An empty string and an odd number of digits are refused before the loop; a value that is no
  // string leaves s null, and good then keeps the loop from touching it.
  bool good = s && !s->get().empty() && s->get().size() % 2 == 0;
  for (std::size_t i = 0; good && i < s->get().size(); i += 2) {
    int hi = digit(s->get()[i]), lo = digit(s->get()[i + 1]);
    good = hi >= 0 && lo >= 0;
    // After a bad digit this byte is meaningless, but the loop stops and Wrong throws before out
    // can be returned.
    out.push_back(uint8_t(hi * 16 + lo));
  }
  if (!good) Wrong(node, std::string(key) + " is a string of hexadecimal digits in pairs");
  return out;
}

// Fewer than eight lines are allowed and leave the rest as they were, empty in a new record. With
// too many, the mistake points at the first line in excess.
void ReadText(const toml::node& node, EventRecord& r) {
  const auto* lines = node.as_array();
  if (!lines) Wrong(node, "text is an array of up to 8 lines");
  if (lines->size() > std::size_t(EventTextLines))
    Wrong(*lines->get(EventTextLines), "text holds " + std::to_string(lines->size()) + " lines; an event has 8");
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const toml::node& element = *lines->get(i);
    const auto* s = element.as_string();
    std::string what = "text line " + std::to_string(i + 1);
    if (!s) Wrong(element, what + " is a string");
    // Converted before the length is checked, because the limit counts CP437 bytes: an umlaut
    // takes two bytes in UTF-8 but one in the record.
    std::string cp437 = Cp437Of(element, s->get(), what);
    if (cp437.size() > std::size_t(EventTextWidth))
      Wrong(element, what + " has " + std::to_string(cp437.size()) + " characters; a line holds " +
                         std::to_string(EventTextWidth));
    r.EventText[i] = cp437;
  }
}

// Raw runs on top of what the other keys gave: only bytes no key gives,
// and a line's length only above what a line holds, behind a full line.
void ReadRaw(const toml::node& node, EventRecord& r) {
  const auto* runs = node.as_table();
  if (!runs) Wrong(node, "raw is a table of offsets and hexadecimal bytes, { 580 = \"01\" }");
  // Ownership is judged on this copy, not on r. A raw length byte above the line width would
  // otherwise change what KeyOfByte says about that line, and the outcome would depend on the
  // order of the runs.
  const EventRecord keyed = r;
  // Finds bytes given twice, which unique TOML keys do not prevent: 580 = "0102" and 581 = "03"
  // overlap at 581, and 580 and 0580 are different keys for one offset.
  std::array<bool, kRecordSize> set{};
  for (auto [keyPtr, valuePtr] : InTextOrder(*runs)) {
    const toml::key& key = *keyPtr;
    const toml::node& value = *valuePtr;
    std::string_view name = key.str();
    // At most four digits, so stoul cannot overflow; anything else becomes kRecordSize and fails
    // the range test below.
    bool number = !name.empty() && name.size() <= 4 && name.find_first_not_of("0123456789") == std::string_view::npos;
    std::size_t at = number ? std::size_t(std::stoul(std::string(name))) : kRecordSize;
    if (at >= kRecordSize)
      Wrong(key.source(), "raw offset " + Quoted(name) + " is not a number 0.." + std::to_string(kRecordSize - 1));
    std::vector<uint8_t> bytes = HexBytes(value, "raw " + std::string(name));
    if (at + bytes.size() > kRecordSize)
      Wrong(value, "raw bytes at " + std::string(name) + " run past the end of the record (" +
                       std::to_string(kRecordSize) + " bytes)");
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      std::size_t pos = at + k;
      if (set[pos]) Wrong(value, "raw gives byte " + std::to_string(pos) + " twice");
      set[pos] = true;
      std::string owner = KeyOfByte(keyed, pos);
      // The one exception to ownership: a length byte that is too large for the line. RawText
      // writes it beside the full text, so with a width of 70 a raw 80 is accepted over a keyed
      // 70, but neither a raw 60 nor any length over a shorter line.
      bool longerLine = pos < kArticleAt && pos % kLineSize == 0 &&
                        keyed.EventText[pos / kLineSize].len == EventTextWidth && bytes[k] > EventTextWidth;
      if (!owner.empty() && !longerLine)
        Wrong(value, "raw byte " + std::to_string(pos) + " belongs to " + owner + ", which its own key gives");
      BytesOf(r)[pos] = bytes[k];
    }
  }
}

// Builds one record in two passes: the loop reads keys in any order, and what depends on several
// keys (cash, the agreement of amounts, raw) waits until all are known.
EventRecord ReadEvent(const toml::table& event) {
  EventRecord r{};
  // The amount may come from a value, an item's name and its bytes; all
  // that are given must agree.
  struct AmountSource {
    const toml::node* node = nullptr;
    double value = 0;
    std::string what;
  };
  std::vector<AmountSource> amounts;
  const toml::node* cashNode = nullptr;
  const toml::node* valueNode = nullptr;
  const toml::node* bytesNode = nullptr;
  const toml::node* rawNode = nullptr;
  std::optional<rt::Real48> bytes;

  auto item = [&](const toml::node& node, std::string_view key, int last, auto nameOf, uint8_t& field) {
    if (const auto* s = node.as_string()) {
      int number = NumberOfName(s->get(), last, nameOf);
      if (number == 0)
        Wrong(node, "unknown " + std::string(key) + " item " + Quoted(s->get()) + "; the items are " +
                        NameList(last, nameOf));
      // The name sets the flag and also proposes its number as the amount; true, false or a number
      // sets the flag alone.
      field = 1;
      amounts.push_back({&node, double(number), std::string(key) + " " + Quoted(s->get())});
    } else if (const auto* b = node.as_boolean()) {
      field = b->get() ? 1 : 0;
    } else {
      field = ByteOf(node, key, "an item's name, true, false");
    }
  };

  for (auto [keyPtr, valuePtr] : InTextOrder(event)) {
    const toml::key& key = *keyPtr;
    const toml::node& value = *valuePtr;
    std::string_view k = key.str();
    if (k == "active") {
      r.Active = FlagOf(value, k);
    } else if (k == "marked") {
      r.Marked = FlagOf(value, k);
    } else if (k == "article") {
      if (const auto* s = value.as_string()) {
        r.Article = uint8_t(NumberOfName(s->get(), ArticleCount, ArticleName));
        // Zero is the answer for an unknown name only in this branch; article = 0 as a number is
        // accepted below.
        if (r.Article == 0)
          Wrong(value, "unknown article " + Quoted(s->get()) + "; the articles are " + NameList(ArticleCount, ArticleName));
      } else {
        r.Article = ByteOf(value, k, "an article's name");
      }
    } else if (k == "advert") {
      item(value, k, AdvertCount, AdvertName, r.AffectsAdvert);
    } else if (k == "extra") {
      item(value, k, ExtraStaffNumber, ExtraName, r.AffectsExtra);
    } else if (k == "direction") {
      const auto* s = value.as_string();
      if (s && s->get() == "up") r.Direction = DirectionUp;
      else if (s && s->get() == "down") r.Direction = DirectionDown;
      else r.Direction = ByteOf(value, k, "\"up\", \"down\"");
    } else if (k == "amount" || k == "cash") {
      // The second of the two in text order is the one reported.
      if (valueNode) Wrong(value, "cash and amount are both given; an event has one amount");
      valueNode = &value;
      if (k == "cash") cashNode = &value;
      double v = NumberOf(value, k);
      amounts.push_back({&value, v, std::string(k)});
    } else if (k == "amount_bytes") {
      bytesNode = &value;
      std::vector<uint8_t> b = HexBytes(value, k);
      if (b.size() != sizeof(rt::Real48)) Wrong(value, "amount_bytes is 6 bytes: 12 hexadecimal digits");
      rt::Real48 real;
      // Copied as they stand, without going through a double, so that bytes that are not canonical
      // are kept.
      std::memcpy(real.bytes, b.data(), b.size());
      bytes = real;
    } else if (k == "text") {
      ReadText(value, r);
    } else if (k == "raw") {
      // Only remembered: which bytes raw may give depends on the line lengths, and the text key
      // may still follow.
      rawNode = &value;
    } else {
      Wrong(key.source(), "unknown key " + Quoted(k) +
                              " in an event; the keys are active, marked, article, advert, extra, direction, "
                              "cash, amount, amount_bytes, text, raw");
    }
  }

  // Tested after the loop, since an article, advert or extra key may stand behind cash.
  if (cashNode && (r.Article != 0 || r.AffectsAdvert != 0 || r.AffectsExtra != 0))
    Wrong(*cashNode, "cash is the amount of an event without article, advert or extra; give it as amount");
  // Added last, so amounts.front() is a value or a name whenever one is given, and the message
  // compares the others with it.
  if (bytes) amounts.push_back({bytesNode, bytes->ToDouble(), "amount_bytes"});
  // Compared as the file would hold them: a decimal agrees with the bytes
  // it gives.
  for (const AmountSource& a : amounts)
    if (rt::Real48::FromDouble(a.value) != rt::Real48::FromDouble(amounts.front().value))
      Wrong(*a.node, a.what + " says " + AmountText(rt::Real48::FromDouble(a.value)) + ", but " +
                         amounts.front().what + " says " + AmountText(rt::Real48::FromDouble(amounts.front().value)));
  // The bytes have precedence although all sources agree, because agreement is tested after
  // rounding to a real and FromDouble could give other bytes. Without any source the amount stays
  // zero.
  if (bytes) r.Amount = *bytes;
  else if (!amounts.empty()) r.Amount = rt::Real48::FromDouble(amounts.front().value);
  // Must follow every other change to r: ReadRaw takes its copy of the keyed record on entry.
  if (rawNode) ReadRaw(*rawNode, r);
  return r;
}

}  // namespace

// An empty span gives the two heading lines only, a text that EventsFromText refuses because it
// wants at least one event.
std::string EventsToText(std::span<const EventRecord> records) {
  std::string out = "# PIVARA event file: " + std::to_string(records.size()) +
                    (records.size() == 1 ? " event" : " events") +
                    ", one [[event]] each, in file order.\n"
                    "# PIVARA --import-text THIS.TOML EVENTS.DAT writes the event file from it.\n";
  for (const EventRecord& r : records) {
    out += "\n[[event]]\n";
    WriteEvent(out, r);
  }
  return out;
}

// All or nothing: either every event is in records, or records is empty and mistake tells the
// first problem met. Syntax is checked for the whole text before any event is read.
TextFormResult EventsFromText(std::string_view text) {
  TextFormResult result;
  try {
    toml::table root = toml::parse(text);
    const toml::array* events = nullptr;
    for (auto [keyPtr, valuePtr] : InTextOrder(root)) {
      const toml::key& key = *keyPtr;
      const toml::node& value = *valuePtr;
      if (key.str() != "event")
        Wrong(key.source(), "unknown key " + Quoted(key.str()) + "; the text holds [[event]] tables only");
      // A single [event] table is not an array and is refused here.
      events = value.as_array();
      if (!events) Wrong(value, "event is an array of tables: [[event]]");
    }
    // Nothing in the text can be pointed at, so the mistake is placed at its start.
    if (!events || events->empty()) throw Mistake{{1, 1}, "no [[event]] in the text; an event file holds at least one"};
    for (const toml::node& element : *events) {
      const auto* event = element.as_table();
      if (!event) Wrong(element, "each event is a table: [[event]]");
      result.records.push_back(ReadEvent(*event));
    }
  } catch (const toml::parse_error& e) {
    // A parse error comes before any event is read; the other handler below may have complete
    // events to drop.
    result.records.clear();
    result.mistake = TextFormMistake{int(e.source().begin.line), int(e.source().begin.column), std::string(e.description())};
  } catch (const Mistake& m) {
    result.records.clear();
    result.mistake = TextFormMistake{int(m.at.line), int(m.at.column), m.what};
  }
  return result;
}

}  // namespace editor
