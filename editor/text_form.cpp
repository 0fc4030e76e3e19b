#include "editor/text_form.h"

#include <algorithm>
#include <array>
#include <cctype>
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

// The flag bytes, which their keys give only as true and false.
struct FlagByte {
  std::size_t at;
  std::string_view key;
};
constexpr FlagByte kFlags[] = {{kAdvertAt, "advert"}, {kExtraAt, "extra"}, {kActiveAt, "active"}, {kMarkedAt, "marked"}};

const FlagByte* FlagAt(std::size_t at) {
  for (const FlagByte& f : kFlags)
    if (f.at == at) return &f;
  return nullptr;
}

// The key that gives the byte at this offset of the record, or empty when
// only raw can: what lies behind a line's length (and the length itself
// when it is more than a line holds), SpareByte, Reserved, SpareText, and
// a flag byte other than 0 and 1.
std::string KeyOfByte(const EventRecord& r, std::size_t at) {
  if (at < kArticleAt) {
    const auto& line = r.EventText[at / kLineSize];
    std::size_t pos = at % kLineSize;
    bool keyed = pos == 0 ? line.len <= EventTextWidth : pos <= line.Length();
    return keyed ? "text line " + std::to_string(at / kLineSize + 1) : std::string();
  }
  if (at == kArticleAt) return "article";
  if (at >= kAmountAt && at < kAmountAt + sizeof(rt::Real48)) return "amount";
  if (at == kDirectionAt) return "direction";
  if (const FlagByte* f = FlagAt(at)) return BytesOf(r)[at] <= 1 ? std::string(f->key) : std::string();
  return {};
}

// Whether the record's amount goes a way that the text has to name: that
// of an article, or cash (no article, and advert and extra not 1). Without
// a direction such an event does nothing, so a text says so in as many
// words: direction = 0.
bool NeedsDirection(const EventRecord& r) {
  return r.Amount != rt::Real48{} && (r.Article != 0 || (r.AffectsAdvert != 1 && r.AffectsExtra != 1));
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

// A flag byte of 0 or 1; other values go through raw.
std::string FlagText(uint8_t b) { return b == 1 ? "true" : "false"; }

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

void WriteEvent(std::string& out, const EventRecord& r) {
  auto line = [&](std::string_view key, const std::string& value) {
    out += key;
    out += " = ";
    out += value;
    out += '\n';
  };
  if (r.Active <= 1) line("active", FlagText(r.Active));
  if (r.Marked <= 1) line("marked", FlagText(r.Marked));
  if (r.Article != 0) {
    std::string_view name = ArticleName(r.Article);
    line("article", name.empty() ? std::to_string(r.Article) : TomlString(name));
  }

  const bool zeroAmount = r.Amount == rt::Real48{};
  const int item = ItemOfAmount(r.Amount);
  bool amountByName = false;
  auto itemKey = [&](std::string_view key, uint8_t b, uint8_t other, std::string_view name) {
    if (b != 1) return;  // 0 is left out, others go through raw
    if (other != 1 && !name.empty()) {
      line(key, TomlString(name));
      amountByName = true;
    } else {
      line(key, "true");
    }
  };
  itemKey("advert", r.AffectsAdvert, r.AffectsExtra, AdvertName(item));
  itemKey("extra", r.AffectsExtra, r.AffectsAdvert, ExtraName(item));

  if (r.Direction == DirectionUp) line("direction", "\"up\"");
  else if (r.Direction == DirectionDown) line("direction", "\"down\"");
  else if (r.Direction != 0 || NeedsDirection(r)) line("direction", std::to_string(r.Direction));

  if (!zeroAmount && !amountByName) {
    bool cash = r.Article == 0 && r.AffectsAdvert == 0 && r.AffectsExtra == 0;
    line(cash ? "cash" : "amount", AmountText(r.Amount));
    if (!Canonical(r.Amount)) line("amount_bytes", "\"" + Hex(r.Amount.bytes, sizeof r.Amount.bytes) + "\"");
  }

  out += "text = [\n";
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

// How a byte is written in raw: { 576 = "06" }.
std::string RawHint(std::size_t at, uint8_t b) { return "raw = { " + std::to_string(at) + " = \"" + Hex(&b, 1) + "\" }"; }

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

// A flag takes true and false only: a number there may mean something
// else, so the mistake says what to write for what it most likely means.
uint8_t FlagOf(const toml::node& node, std::string_view key, std::size_t at) {
  if (const auto* b = node.as_boolean()) return b->get() ? 1 : 0;
  std::string what = std::string(key) + " is true or false";
  if (const auto* n = node.as_integer()) {
    if (n->get() == 0 || n->get() == 1) what += ": write " + std::string(key) + " = " + FlagText(uint8_t(n->get()));
    else if (n->get() > 1 && n->get() <= 255)
      what += "; a byte of " + std::to_string(n->get()) + " there is written " + RawHint(at, uint8_t(n->get()));
  }
  Wrong(node, what);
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

std::string NumberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

double NumberOf(const toml::node& node, std::string_view key) {
  double v;
  if (const auto* i = node.as_integer()) v = double(i->get());
  else if (const auto* f = node.as_floating_point()) v = f->get();
  else Wrong(node, std::string(key) + " is a number");
  if (!std::isfinite(v) || !rt::FitsReal48(v))
    Wrong(node, std::string(key) + " does not fit the 6-byte real (at most about 1.7e38)");
  // As a value too large is refused, so is one too small to be anything but 0.
  if (v != 0 && rt::Real48::FromDouble(v).bytes[0] == 0)
    Wrong(node, std::string(key) + " " + NumberText(v) + " is nearer 0 than the 6-byte real holds (the smallest is about " +
                    NumberText(rt::Real48{{1, 0, 0, 0, 0, 0}}.ToDouble()) + "); write 0 or a larger amount");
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

// Raw runs on top of what the other keys gave: bytes no key gives, a flag
// byte whose key is left out, and a line's length above what a line holds,
// behind a full line. What a line's text covers, its length and its
// characters, the text gives: a line made longer by hand wins over what a
// shorter one left behind it.
void ReadRaw(const toml::node& node, EventRecord& r, const std::array<bool, kRecordSize>& flagGiven) {
  const auto* runs = node.as_table();
  if (!runs) Wrong(node, "raw is a table of offsets and hexadecimal bytes, { 580 = \"01\" }");
  const EventRecord keyed = r;
  std::array<bool, kRecordSize> set{};
  for (auto [keyPtr, valuePtr] : InTextOrder(*runs)) {
    const toml::key& key = *keyPtr;
    const toml::node& value = *valuePtr;
    std::string_view name = key.str();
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
      if (pos < kArticleAt) {
        const std::size_t length = keyed.EventText[pos / kLineSize].len, inLine = pos % kLineSize;
        bool longerLine = inLine == 0 && length == std::size_t(EventTextWidth) && bytes[k] > EventTextWidth;
        if (inLine <= length && !longerLine) continue;  // the line's own text
      } else if (const FlagByte* f = FlagAt(pos)) {
        if (flagGiven[pos]) Wrong(value, "raw byte " + std::to_string(pos) + " belongs to " + std::string(f->key) +
                                             ", which its own key gives");
      } else if (std::string owner = KeyOfByte(keyed, pos); !owner.empty()) {
        Wrong(value, "raw byte " + std::to_string(pos) + " belongs to " + owner + ", which its own key gives");
      }
      BytesOf(r)[pos] = bytes[k];
    }
  }
}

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
  bool directionGiven = false;
  std::array<bool, kRecordSize> flagGiven{};
  std::optional<rt::Real48> bytes;

  // An item's name, or true or false. A number could be the item or the
  // byte: the mistake names the item it would be.
  auto item = [&](const toml::node& node, std::string_view key, std::size_t at, int last, auto nameOf,
                  std::string_view items) {
    uint8_t& field = BytesOf(r)[at];
    flagGiven[at] = true;
    if (const auto* s = node.as_string()) {
      int number = NumberOfName(s->get(), last, nameOf);
      if (number == 0)
        Wrong(node, "unknown " + std::string(key) + " item " + Quoted(s->get()) + "; the items are " +
                        NameList(last, nameOf));
      field = 1;
      amounts.push_back({&node, double(number), std::string(key) + " " + Quoted(s->get())});
      return;
    }
    if (const auto* b = node.as_boolean()) {
      field = b->get() ? 1 : 0;
      return;
    }
    std::string what = std::string(key) + " is an item's name, true or false";
    if (const auto* n = node.as_integer()) {
      const int64_t v = n->get();
      std::string_view name = v >= 1 && v <= last ? nameOf(int(v)) : std::string_view();
      if (!name.empty()) {
        what += ": for the " + std::string(items) + " " + std::to_string(v) + " write " + std::string(key) + " = " +
                TomlString(name);
        if (v == 1) what += "; for the flag alone, " + std::string(key) + " = true";
      } else if (v == 0) {
        what += ": write " + std::string(key) + " = false";
      } else if (v >= 1 && v <= last) {
        what += "; there is no " + std::string(items) + " " + std::to_string(v) + " (the items are " +
                NameList(last, nameOf) + ")";
      } else if (v > 1 && v <= 255) {
        what += "; a byte of " + std::to_string(v) + " there is written " + RawHint(at, uint8_t(v));
      }
    }
    Wrong(node, what);
  };

  for (auto [keyPtr, valuePtr] : InTextOrder(event)) {
    const toml::key& key = *keyPtr;
    const toml::node& value = *valuePtr;
    std::string_view k = key.str();
    if (k == "active") {
      flagGiven[kActiveAt] = true;
      r.Active = FlagOf(value, k, kActiveAt);
    } else if (k == "marked") {
      flagGiven[kMarkedAt] = true;
      r.Marked = FlagOf(value, k, kMarkedAt);
    } else if (k == "article") {
      if (const auto* s = value.as_string()) {
        r.Article = uint8_t(NumberOfName(s->get(), ArticleCount, ArticleName));
        if (r.Article == 0)
          Wrong(value, "unknown article " + Quoted(s->get()) + "; the articles are " + NameList(ArticleCount, ArticleName));
      } else {
        r.Article = ByteOf(value, k, "an article's name");
      }
    } else if (k == "advert") {
      item(value, k, kAdvertAt, AdvertCount, AdvertName, "advertising item");
    } else if (k == "extra") {
      item(value, k, kExtraAt, ExtraStaffNumber, ExtraName, "extra item");
    } else if (k == "direction") {
      directionGiven = true;
      const auto* s = value.as_string();
      if (s && s->get() == "up") r.Direction = DirectionUp;
      else if (s && s->get() == "down") r.Direction = DirectionDown;
      else r.Direction = ByteOf(value, k, "\"up\", \"down\"");
    } else if (k == "amount" || k == "cash") {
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
      std::memcpy(real.bytes, b.data(), b.size());
      bytes = real;
    } else if (k == "text") {
      ReadText(value, r);
    } else if (k == "raw") {
      rawNode = &value;
    } else {
      Wrong(key.source(), "unknown key " + Quoted(k) +
                              " in an event; the keys are active, marked, article, advert, extra, direction, "
                              "cash, amount, amount_bytes, text, raw");
    }
  }

  if (cashNode && (r.Article != 0 || r.AffectsAdvert != 0 || r.AffectsExtra != 0))
    Wrong(*cashNode, "cash is the amount of an event without article, advert or extra; give it as amount");
  if (bytes) amounts.push_back({bytesNode, bytes->ToDouble(), "amount_bytes"});
  // Compared as the file would hold them: a decimal agrees with the bytes
  // it gives.
  for (const AmountSource& a : amounts)
    if (rt::Real48::FromDouble(a.value) != rt::Real48::FromDouble(amounts.front().value))
      Wrong(*a.node, a.what + " says " + AmountText(rt::Real48::FromDouble(a.value)) + ", but " +
                         amounts.front().what + " says " + AmountText(rt::Real48::FromDouble(amounts.front().value)));
  if (bytes) r.Amount = *bytes;
  else if (!amounts.empty()) r.Amount = rt::Real48::FromDouble(amounts.front().value);
  if (!directionGiven && NeedsDirection(r)) {
    const toml::node& at = *(valueNode ? valueNode : bytesNode ? bytesNode : amounts.front().node);
    Wrong(at, std::string(r.Article != 0 ? "an article's amount" : "cash") +
                  " goes up or down: add direction = \"up\" or direction = \"down\" (or direction = 0 for neither)");
  }
  if (rawNode) ReadRaw(*rawNode, r, flagGiven);
  return r;
}

// ---- The scan before parsing -----------------------------------------

enum ScanState : uint8_t { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral, OpenBasic, OpenLiteral };

void ScanMistake(EventTextScan& s, int line, int column, std::string what) {
  s.mistake = TextFormMistake{line, column, std::move(what)};
}

void StartKey(EventTextScan& s) {
  s.inKey = true;
  s.keyBytes = 1;
  s.keyParts = 1;
  s.keyLine = s.line;
  s.keyColumn = s.column;
}

void Nest(EventTextScan& s, char c) {
  if (s.nesting.size() >= MaxTextNesting)
    return ScanMistake(s, s.line, s.column,
                       "arrays and tables nest more than " + std::to_string(MaxTextNesting) +
                           " deep here; an event needs three at most");
  if (s.nesting.empty()) s.openLine = s.line, s.openColumn = s.column;
  s.nesting.push_back(c);
}

void Unnest(EventTextScan& s, char c) {
  if (!s.nesting.empty() && s.nesting.back() == c) s.nesting.pop_back();
}

bool IsEventKey(std::string_view key) {
  std::size_t from = key.find_first_not_of(" \t"), to = key.find_last_not_of(" \t");
  key = from == std::string_view::npos ? std::string_view() : key.substr(from, to - from + 1);
  return key == "event" || key == "\"event\"" || key == "'event'";
}

// A header line ends: [[event]] starts a table of its own.
void EndHeader(EventTextScan& s) {
  if (s.header == 2 && IsEventKey(s.headerKey)) {
    if (++s.events > MaxTextEvents)
      return ScanMistake(s, s.line, 1,
                         "more than " + std::to_string(MaxTextEvents) +
                             " events: their records would pass the 4 GiB (2^32 - 1 bytes) a DOS file holds");
    if (s.keepPieces) s.pieces.push_back({s.lineBegin, s.line});
    else s.pieces.back() = {s.lineBegin, s.line};
  }
  s.header = 0;
  s.inKey = false;
  s.keyMode = false;  // the rest of the line: a comment at most
}

// One byte outside strings and comments.
void ScanPlain(EventTextScan& s, char c) {
  if (c == '\n') {
    if (s.nesting.empty()) {
      s.keyMode = true;
      s.lineStart = true;
      s.header = 0;
    }
    s.inKey = false;
    return;
  }
  if (c == ' ' || c == '\t' || c == '\r') return;
  if (c == '#') {
    s.in = Comment;
    s.inKey = false;
    return;
  }
  // A byte order mark before the first line is no key.
  if (s.at < 3 && uint8_t(c) == uint8_t("\xEF\xBB\xBF"[s.at]))
    return;
  const bool lineStart = s.lineStart;
  s.lineStart = false;
  if (s.header) {
    if (s.headerOpen) {
      s.headerOpen = false;
      if (c == '[') {
        s.header = 2;
        s.headerKey.clear();
        return;
      }
    }
    if (c == ']') return EndHeader(s);
  } else if (lineStart && s.nesting.empty() && c == '[') {
    s.header = 1;
    s.headerOpen = true;
    s.headerKey.clear();
    s.inKey = false;
    return;
  }
  if (s.header || s.keyMode) {
    if (!s.header && c == '=') {
      s.keyMode = false;
      s.inKey = false;
      return;
    }
    if (!s.header && c == '}') {  // {} or a comma before the brace
      Unnest(s, '{');
      s.keyMode = false;
      s.inKey = false;
      return;
    }
    if (!s.inKey) StartKey(s);
    if (c == '.' && ++s.keyParts > MaxTextKeyParts)
      return ScanMistake(s, s.keyLine, s.keyColumn,
                         "a key of more than " + std::to_string(MaxTextKeyParts) +
                             " dotted parts; the keys of an event have two at most");
    if (c == '"') s.in = OpenBasic, s.quotes = 1;
    if (c == '\'') s.in = OpenLiteral, s.quotes = 1;
    return;
  }
  switch (c) {
    case '[': return Nest(s, '[');
    case '{':
      Nest(s, '{');
      s.keyMode = true;
      s.inKey = false;
      return;
    case ']': return Unnest(s, '[');
    case '}': return Unnest(s, '{');
    case ',':
      if (!s.nesting.empty() && s.nesting.back() == '{') s.keyMode = true, s.inKey = false;
      return;
    case '"': s.in = OpenBasic, s.quotes = 1; return;
    case '\'': s.in = OpenLiteral, s.quotes = 1; return;
    default: return;
  }
}

// A table runs on too long, most often for something opened and never
// closed, which swallows the tables behind it: that is named first.
void TableTooLong(EventTextScan& s) {
  const std::string within = " does not end within " + std::to_string(MaxTextTableBytes / 1024) + " KiB";
  if (s.in == MultiBasic || s.in == MultiLiteral)
    return ScanMistake(s, s.stringLine, s.stringColumn,
                       std::string("the string opened here with ") + (s.in == MultiBasic ? "\"\"\"" : "'''") +
                           within);
  if (!s.nesting.empty())
    return ScanMistake(s, s.openLine, s.openColumn,
                       std::string(s.nesting.front() == '[' ? "the array opened here" : "the table opened here") +
                           within + ": a " + (s.nesting.front() == '[' ? "]" : "}") + " is missing");
  ScanMistake(s, s.pieces.back().line, 1,
              std::string(s.events == 0 ? "the text before the first [[event]]" : "this [[event]]") +
                  " runs to more than " + std::to_string(MaxTextTableBytes / 1024) +
                  " KiB; an event takes a few KiB at most");
}

// One byte of the text, in whatever state the scan stands.
void ScanByte(EventTextScan& s, char c) {
  if ((uint8_t(c) & 0xC0) != 0x80 || s.column == 0) ++s.column;  // a stray continuation byte opens a line too
  if (s.at - s.pieces.back().begin >= MaxTextTableBytes) return TableTooLong(s);
  if (s.inKey && ++s.keyBytes > MaxTextKeyBytes)
    return ScanMistake(s, s.keyLine, s.keyColumn,
                       "a key of more than " + std::to_string(MaxTextKeyBytes) + " bytes; the longest key here is amount_bytes");
  if (s.header && s.headerKey.size() <= MaxTextKeyBytes && !(s.in == Plain && c == ']')) s.headerKey += c;
  for (bool again = true; again && !s.mistake;) {
    again = false;
    switch (s.in) {
      case Plain: ScanPlain(s, c); break;
      case Comment:
        if (c == '\n') s.in = Plain, again = true;
        break;
      case Basic:
        if (s.escaped) s.escaped = false;
        else if (c == '\\') s.escaped = true;
        else if (c == '"') s.in = Plain;
        else if (c == '\n') s.in = Plain, again = true;  // unended: the parser says so
        break;
      case Literal:
        if (c == '\'') s.in = Plain;
        else if (c == '\n') s.in = Plain, again = true;
        break;
      case OpenBasic:
      case OpenLiteral: {
        const char quote = s.in == OpenBasic ? '"' : '\'';
        if (c == quote && ++s.quotes == 3) {
          s.in = quote == '"' ? MultiBasic : MultiLiteral;
          s.stringLine = s.line;
          s.stringColumn = s.column - 2;
          s.quotes = 0;
        } else if (c != quote) {
          // One quote opened a string, two closed an empty one.
          s.in = s.quotes == 2 ? Plain : quote == '"' ? Basic : Literal;
          s.quotes = 0;
          again = true;
        }
        break;
      }
      case MultiBasic:
      case MultiLiteral: {
        const char quote = s.in == MultiBasic ? '"' : '\'';
        if (c == quote && !s.escaped) {
          ++s.quotes;
        } else if (s.quotes >= 3) {  // three quotes ended it (up to two more are its own)
          s.in = Plain;
          s.quotes = 0;
          again = true;
        } else {
          s.quotes = 0;
          s.escaped = !s.escaped && quote == '"' && c == '\\';
        }
        break;
      }
    }
  }
  if (c == '\n') {
    ++s.line;
    s.column = 0;
    s.lineBegin = s.at + 1;
  }
  ++s.at;
}

// ---- Parsing, table by table ------------------------------------------

// A decimal comma, "amount = 12,5": what to write instead.
std::string DecimalCommaHint(std::string_view line) {
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  std::size_t i = line.find_first_not_of(" \t", eq + 1);
  if (i == std::string_view::npos) return {};
  std::size_t start = i;
  if (line[i] == '-' || line[i] == '+') ++i;
  std::size_t digits = i;
  while (i < line.size() && std::isdigit(uint8_t(line[i]))) ++i;
  if (i == digits || i + 1 >= line.size() || line[i] != ',' || !std::isdigit(uint8_t(line[i + 1]))) return {};
  std::size_t end = i + 1;
  while (end < line.size() && std::isdigit(uint8_t(line[end]))) ++end;
  std::string number(line.substr(start, end - start));
  number[i - start] = '.';
  std::string_view key = line.substr(0, eq);
  key.remove_prefix(std::min(key.size(), key.find_first_not_of(" \t")));
  key = key.substr(0, key.find_last_not_of(" \t") + 1);
  return "; a decimal takes a point: write " + std::string(key) + " = " + number;
}

std::string_view LineOf(std::string_view text, int line) {
  std::size_t at = 0;
  for (int n = 1; n < line && at != std::string_view::npos; ++n) {
    at = text.find('\n', at);
    if (at != std::string_view::npos) ++at;
  }
  if (at == std::string_view::npos) return {};
  return text.substr(at, text.find('\n', at) - at);
}

// The events of one table of the text (the part before the first
// [[event]] may give them as an array too).
void ReadPiece(std::string_view piece, bool first, bool moreFollow, uint64_t& count,
               const std::function<void(const EventRecord&)>& take) {
  toml::table root = toml::parse(piece);
  for (auto [keyPtr, valuePtr] : InTextOrder(root)) {
    const toml::key& key = *keyPtr;
    const toml::node& value = *valuePtr;
    if (key.str() != "event")
      Wrong(key.source(), "unknown key " + Quoted(key.str()) + "; the text holds [[event]] tables only");
    const toml::array* events = value.as_array();
    if (!events) Wrong(value, "event is an array of tables: [[event]]");
    if (first && moreFollow) Wrong(key.source(), "event is given as an array here and as [[event]] below; give each event as [[event]]");
    for (const toml::node& element : *events) {
      const auto* event = element.as_table();
      if (!event) Wrong(element, "each event is a table: [[event]]");
      EventRecord r = ReadEvent(*event);
      if (++count > MaxTextEvents)
        Wrong(element, "more than " + std::to_string(MaxTextEvents) +
                           " events: their records would pass the 4 GiB (2^32 - 1 bytes) a DOS file holds");
      take(r);
    }
  }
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

void ScanEventText(EventTextScan& scan, std::string_view more) {
  for (std::size_t i = 0; i < more.size() && !scan.mistake; ++i) ScanByte(scan, more[i]);
}

std::optional<TextFormMistake> ReadEventText(std::string_view text,
                                             const std::function<void(const EventRecord&)>& take) {
  // Checked whole first, then read a block of the text at a time: memory
  // stays that of the text, however many tables it holds.
  EventTextScan check;
  check.keepPieces = false;
  ScanEventText(check, text);
  if (check.mistake) return check.mistake;
  constexpr std::size_t kBlock = 64 * 1024;
  EventTextScan scan;
  uint64_t count = 0;
  bool first = true;
  for (std::size_t fed = 0; !scan.pieces.empty();) {
    const bool atEnd = fed == text.size();
    if (!atEnd) {
      const std::size_t n = std::min(kBlock, text.size() - fed);
      ScanEventText(scan, text.substr(fed, n));
      fed += n;
    }
    // Every piece the next one has begun is whole; at the end, the last too.
    const std::size_t whole = atEnd ? scan.pieces.size() : scan.pieces.size() - 1;
    for (std::size_t i = 0; i < whole; ++i) {
      const EventTextScan::Piece& piece = scan.pieces[i];
      const std::size_t end = i + 1 < scan.pieces.size() ? scan.pieces[i + 1].begin : text.size();
      const std::string_view part = text.substr(piece.begin, end - piece.begin);
      const int linesBefore = piece.line - 1;
      try {
        ReadPiece(part, first, check.events > 0, count, take);
      } catch (const toml::parse_error& e) {
        const int line = int(e.source().begin.line);
        return TextFormMistake{line + linesBefore, int(e.source().begin.column),
                               std::string(e.description()) + DecimalCommaHint(LineOf(part, line))};
      } catch (const Mistake& m) {
        return TextFormMistake{int(m.at.line) + linesBefore, int(m.at.column), m.what};
      }
      first = false;
    }
    scan.pieces.erase(scan.pieces.begin(), scan.pieces.begin() + std::ptrdiff_t(whole));
  }
  if (count == 0) return TextFormMistake{1, 1, "no [[event]] in the text; an event file holds at least one"};
  return std::nullopt;
}

TextFormResult EventsFromText(std::string_view text) {
  TextFormResult result;
  result.mistake = ReadEventText(text, [&](const EventRecord& r) { result.records.push_back(r); });
  if (result.mistake) result.records.clear();
  return result;
}

}  // namespace editor
