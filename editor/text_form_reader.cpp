/*
 * Turns the TOML text of events into records, one [[event]] table at a time, so that a long text
 * need not be held whole. EventTextReader takes the text in blocks, lets the scan mark where each
 * table begins, and parses a table by itself once the next one has begun or the text has ended.
 * ReadEvent fills a zeroed record from the table's keys, checks them against one another and lays
 * the raw bytes on top; the record then goes to the caller's function. The first mistake stops the
 * reading and is kept with its line in the whole text. Records before it have been handed over by
 * then, so a caller that wants all or nothing must discard them itself.
 */
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/item_names.h"
#include "editor/text_form.h"
#include "editor/text_form_keys.h"
#include "platform/codepage.h"

namespace editor {

using namespace textform;

namespace {

// Thrown from deep inside the parsing of one table and caught in ReadWholeTables. The position
// counts from the start of that table's piece, not of the whole text; the catch adds the lines
// before it.
struct Mistake {
  toml::source_position at;
  std::string what;
};

[[noreturn]] void Wrong(const toml::source_region& where, std::string what) {
  throw Mistake{where.begin, std::move(what)};
}
[[noreturn]] void Wrong(const toml::node& node, std::string what) { Wrong(node.source(), std::move(what)); }

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// How a byte is written in raw: { 576 = "06" }.
// clang-format off
std::string RawHint(std::size_t at, uint8_t b) { return "raw = { " + std::to_string(at) + " = \"" + Hex(&b, 1) + "\" }"; }

// clang-format on
// The keys of a table in the order they stand in the text, so that the
// first mistake reported is the first one a reader meets.
std::vector<std::pair<const toml::key*, const toml::node*>> InTextOrder(const toml::table& table) {
  // The pointers lead into the table, so the table has to outlive the list and stay unchanged
  // while it is in use.
  std::vector<std::pair<const toml::key*, const toml::node*>> keys;
  // toml++ iterates a table sorted by key, not in the order of the text, hence the sort by source
  // position that follows.
  for (auto&& [key, value] : table) keys.emplace_back(&key, &value);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    const toml::source_position &pa = a.first->source().begin, &pb = b.first->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return keys;
}

// Text as CP437; a character without a CP437 form is a mistake.
std::string Cp437Of(const toml::node& node, std::string_view utf8, std::string_view what) {
  // Each character adds exactly one byte here, so out.size() + 1 is the number of the character at
  // fault, counted in characters and not in UTF-8 bytes.
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t start = i;
    // DecodeUtf8 moves i on past the character. When it fails, the message quotes just the one
    // byte at start, since the length of a broken sequence means nothing.
    long u = platform::DecodeUtf8(utf8.data(), utf8.size(), i);
    int c = u < 0 ? -1 : platform::Cp437FromUnicode(char32_t(u));
    if (c < 0)
      Wrong(node, std::string(what) + ": character " + std::to_string(out.size() + 1) + ", " +
                      Quoted(utf8.substr(start, u < 0 ? 1 : i - start)) + ", has no form in code page 437");
    out += char(c);
  }
  return out;
}

uint8_t ByteOf(const toml::node& node, std::string_view key, std::string_view choices) {
  // A value of another type and an integer out of range both fall through to the same mistake. The
  // range is checked on the 64-bit value, before the cast could cut 256 down to 0.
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
    // For marked = 1 the mistake says to write marked = true; for marked = 7 it gives the raw form
    // with the byte "07". Numbers outside 0..255 get no advice, as no byte holds them.
    if (n->get() == 0 || n->get() == 1)
      what += ": write " + std::string(key) + " = " + std::string(FlagText(uint8_t(n->get())));
    else if (n->get() > 1 && n->get() <= 255)
      what += "; a byte of " + std::to_string(n->get()) + " there is written " + RawHint(at, uint8_t(n->get()));
  }
  Wrong(node, what);
}

// A name of a list (1-based, names in CP437), or 0 when there is none.
template <class NameOf>
int NumberOfName(std::string_view utf8, int last, NameOf nameOf) {
  // Numbers without a name are passed over. Should two entries share a name, the lower number
  // wins. The comparison is exact, in UTF-8, so case and blanks count.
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

// Six significant digits, for messages only: 0.1234567 shows as 0.123457. AmountText is the one
// that gives a value back exactly.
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
  // Infinity and NaN are legal TOML floats, so they are refused here, before FromDouble sees the
  // value. The next check relies on that order.
  if (!std::isfinite(v) || !rt::FitsReal48(v))
    Wrong(node, std::string(key) + " does not fit the 6-byte real (at most about 1.7e38)");
  // As a value too large is refused, so is one too small to be anything but 0.
  if (v != 0 && rt::Real48::FromDouble(v).bytes[0] == 0)
    Wrong(node, std::string(key) + " " + NumberText(v) +
                    " is nearer 0 than the 6-byte real holds (the smallest is about " +
                    NumberText(rt::Real48{{1, 0, 0, 0, 0, 0}}.ToDouble()) + "); write 0 or a larger amount");
  return v;
}

std::vector<uint8_t> HexBytes(const toml::node& node, std::string_view key) {
  const auto* s = node.as_string();
  std::vector<uint8_t> out;
  // Gives -1 for anything but a hexadecimal digit. The loop still pushes a byte made from it, but
  // good is false by then and the whole vector is dropped by the mistake below.
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Null, empty and odd-length strings fail before the loop, so reading the digit at i + 1 stays
  // inside the string. "1f" gives 1 * 16 + 15 = 31.
  bool good = s && !s->get().empty() && s->get().size() % 2 == 0;
  for (std::size_t i = 0; good && i < s->get().size(); i += 2) {
    int hi = digit(s->get()[i]), lo = digit(s->get()[i + 1]);
    good = hi >= 0 && lo >= 0;
    out.push_back(uint8_t(hi * 16 + lo));
  }
  if (!good) Wrong(node, std::string(key) + " is a string of hexadecimal digits in pairs");
  return out;
}

void ReadText(const toml::node& node, EventRecord& r) {
  const auto* lines = node.as_array();
  if (!lines) Wrong(node, "text is an array of up to 8 lines");
  // The mistake is placed on the first line too many: index EventTextLines is the one after the
  // last that fits.
  if (lines->size() > std::size_t(EventTextLines))
    Wrong(*lines->get(EventTextLines), "text holds " + std::to_string(lines->size()) + " lines; an event has 8");
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const toml::node& element = *lines->get(i);
    const auto* s = element.as_string();
    std::string what = "text line " + std::to_string(i + 1);
    if (!s) Wrong(element, what + " is a string");
    std::string cp437 = Cp437Of(element, s->get(), what);
    // Measured after the conversion, because the limit is on CP437 bytes: an accented letter takes
    // two bytes in UTF-8 but one in the record.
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
  // Ownership of a byte is judged by the record as the keys left it. Judged by r, a run that
  // changes a line's length would alter what later runs may set, and the result would hang on
  // their order.
  const EventRecord keyed = r;
  // Finds overlapping runs, which TOML's own check for duplicate keys cannot: { 580 = "0102", 581
  // = "03" } gives byte 581 twice. Bytes that are then passed over as a line's own text are marked
  // too.
  std::array<bool, kRecordSize> set{};
  for (auto [keyPtr, valuePtr] : InTextOrder(*runs)) {
    const toml::key& key = *keyPtr;
    const toml::node& value = *valuePtr;
    std::string_view name = key.str();
    // At most four digits, so stoul can neither throw nor overflow. Any other name becomes
    // kRecordSize, which the range check below refuses.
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
        // Position 0 in a line is its length byte and its characters start at 1. With a length of
        // 10, raw bytes for positions 0 to 10 are passed over without a mistake, and those from 11
        // on are stored.
        const std::size_t length = keyed.EventText[pos / kLineSize].len, inLine = pos % kLineSize;
        // The one case where raw may replace a length: the text fills the line and the raw length
        // is larger than a line holds. A line shortened by hand no longer meets it and keeps its
        // true length.
        bool longerLine = inLine == 0 && length == std::size_t(EventTextWidth) && bytes[k] > EventTextWidth;
        if (inLine <= length && !longerLine) continue;  // the line's own text
      } else if (const FlagByte* f = FlagAt(pos)) {
        // Flags are handled ahead of KeyOfByte, because a flag left out is 0 in keyed and
        // KeyOfByte would name its key as the owner. With the key left out, raw may set the byte
        // to any value.
        if (flagGiven[pos])
          Wrong(value,
                "raw byte " + std::to_string(pos) + " belongs to " + std::string(f->key) + ", which its own key gives");
      } else if (std::string owner = KeyOfByte(keyed, pos); !owner.empty()) {
        // Article, direction and amount bytes are refused here even when their keys are left out,
        // since a key can express every value of them.
        Wrong(value, "raw byte " + std::to_string(pos) + " belongs to " + owner + ", which its own key gives");
      }
      BytesOf(r)[pos] = bytes[k];
    }
  }
}

// Keys may stand in any order, so the loop only collects and checks each value alone. Whatever
// depends on several keys waits until after it, and raw comes last.
EventRecord ReadEvent(const toml::table& event) {
  EventRecord r{};
  // The amount may come from a value, an item's name and its bytes; all
  // that are given must agree.
  struct AmountSource {
    // Where a disagreement is reported, the value it claims, and how the message names it.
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
  // Set when a flag's key is present, whatever its value: active = false and no active at all
  // leave the same 0, but only the second lets raw set the byte.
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
      // A name does two things: it sets the flag and offers the item's number as the amount. If
      // advert names item 3, AffectsAdvert becomes 1 and 3 joins the amounts, so amount = 3 beside
      // it agrees and amount = 4 is a mistake.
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
      // The range is tested first, so nameOf is never called with a number outside 1..last and the
      // cast to int loses nothing.
      std::string_view name = v >= 1 && v <= last ? nameOf(int(v)) : std::string_view();
      if (!name.empty()) {
        what += ": for the " + std::string(items) + " " + std::to_string(v) + " write " + std::string(key) + " = " +
                TomlString(name);
        // 1 is the doubtful number: it may mean the first item or the flag's byte, so the mistake
        // offers both spellings.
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
        // NumberOfName gives 0 for an unknown name, which is also the byte for no article. A text
        // without an article therefore leaves the key out or writes the number 0.
        r.Article = uint8_t(NumberOfName(s->get(), ArticleCount, ArticleName));
        if (r.Article == 0)
          Wrong(value,
                "unknown article " + Quoted(s->get()) + "; the articles are " + NameList(ArticleCount, ArticleName));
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
      // Any other string reaches ByteOf too, which refuses it and lists the choices.
      if (s && s->get() == "up") r.Direction = DirectionUp;
      else if (s && s->get() == "down") r.Direction = DirectionDown;
      else r.Direction = ByteOf(value, k, "\"up\", \"down\"");
    } else if (k == "amount" || k == "cash") {
      // Both keys share valueNode, so the pair is caught in either order, at the one that stands
      // later in the text.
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
      // Put off until the end, because ReadRaw needs the final line lengths and all the flags
      // given, and raw may stand above them in the text.
      rawNode = &value;
    } else {
      Wrong(key.source(), "unknown key " + Quoted(k) +
                              " in an event; the keys are active, marked, article, advert, extra, direction, "
                              "cash, amount, amount_bytes, text, raw");
    }
  }

  // Checked after the loop, as article, advert or extra may stand below cash. A flag that is
  // simply true is enough to rule cash out.
  if (cashNode && (r.Article != 0 || r.AffectsAdvert != 0 || r.AffectsExtra != 0))
    Wrong(*cashNode, "cash is the amount of an event without article, advert or extra; give it as amount");
  if (bytes) amounts.push_back({bytesNode, bytes->ToDouble(), "amount_bytes"});
  // Compared as the file would hold them: a decimal agrees with the bytes
  // it gives.
  for (const AmountSource& a : amounts)
    if (rt::Real48::FromDouble(a.value) != rt::Real48::FromDouble(amounts.front().value))
      Wrong(*a.node, a.what + " says " + AmountText(rt::Real48::FromDouble(a.value)) + ", but " + amounts.front().what +
                         " says " + AmountText(rt::Real48::FromDouble(amounts.front().value)));
  // The bytes are stored as given and not rebuilt from their double: bytes that Canonical turns
  // down would come back different.
  if (bytes) r.Amount = *bytes;
  else if (!amounts.empty()) r.Amount = rt::Real48::FromDouble(amounts.front().value);
  if (!directionGiven && NeedsDirection(r)) {
    // NeedsDirection asks for an amount other than 0, and that can only have come from one of the
    // sources, so amounts.front() exists here. It serves when the amount came from an item's name
    // alone.
    const toml::node& at = *(valueNode ? valueNode : bytesNode ? bytesNode : amounts.front().node);
    Wrong(at, std::string(r.Article != 0 ? "an article's amount" : "cash") +
                  " goes up or down: add direction = \"up\" or direction = \"down\" (or direction = 0 for neither)");
  }
  if (rawNode) ReadRaw(*rawNode, r, flagGiven);
  return r;
}

// ---- Parsing, table by table ------------------------------------------

// A decimal comma, "amount = 12,5": what to write instead.
std::string DecimalCommaHint(std::string_view line) {
  // Follows "amount = 12,5": the number starts at 9, the comma is at 11 and the digits end at 13,
  // so "12,5" becomes "12.5" with the key "amount" before it. A line of any other shape gives no
  // hint, and the parser's message stands alone.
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
  // With nothing but blanks before the sign, find_first_not_of gives npos; min keeps remove_prefix
  // within the key.
  key.remove_prefix(std::min(key.size(), key.find_first_not_of(" \t")));
  key = key.substr(0, key.find_last_not_of(" \t") + 1);
  return "; a decimal takes a point: write " + std::string(key) + " = " + number;
}

// Lines count from 1. A line past the end is empty, and the last line needs no newline, as substr
// cuts the length to what is left.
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
  // Throws toml::parse_error on bad syntax, with a position inside this piece; ReadWholeTables
  // catches it.
  toml::table root = toml::parse(piece);
  for (auto [keyPtr, valuePtr] : InTextOrder(root)) {
    const toml::key& key = *keyPtr;
    const toml::node& value = *valuePtr;
    if (key.str() != "event")
      Wrong(key.source(), "unknown key " + Quoted(key.str()) + "; the text holds [[event]] tables only");
    const toml::array* events = value.as_array();
    if (!events) Wrong(value, "event is an array of tables: [[event]]");
    // Pieces are parsed apart, so toml++ never sees the array and the later tables together and
    // cannot report the clash itself.
    if (first && moreFollow)
      Wrong(key.source(), "event is given as an array here and as [[event]] below; give each event as [[event]]");
    for (const toml::node& element : *events) {
      const auto* event = element.as_table();
      if (!event) Wrong(element, "each event is a table: [[event]]");
      EventRecord r = ReadEvent(*event);
      // The count runs on over all pieces through the reference. The event numbered MaxTextEvents
      // is still taken; the next one is refused before take sees it.
      if (++count > MaxTextEvents)
        Wrong(element, "more than " + std::to_string(MaxTextEvents) +
                           " events: their records would pass the 4 GiB (2^32 - 1 bytes) a DOS file holds");
      take(r);
    }
  }
}

}  // namespace

// Counts the lines whose first character after blanks is '[', a cheap upper bound on the [[event]]
// headers: such a line inside a string or an array counts as well. The text may come in parts cut
// anywhere, since the place in the line is kept between calls.
void EventHeaderBound::Count(std::string_view more) {
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  for (std::size_t at = 0; at < more.size();) {
    if (!lineStart) {
      const std::size_t end = more.find('\n', at);
      // The line goes on into the next part; lineStart stays false, so its first characters are
      // not taken for a line's start.
      if (end == std::string_view::npos) break;
      lineStart = true;
      at = end + 1;
      continue;
    }
    const char c = more[at];
    const uint64_t offset = fed + at;
    ++at;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (offset < kByteOrderMark.size() && c == kByteOrderMark[offset]) continue;  // no key, as the scan has it
    // lineStart is cleared at once, so the second bracket of "[[event]]" is not counted again.
    lines += c == '[';
    lineStart = false;
  }
  // Added only after the loop, since the offsets above are fed plus the place in this part. The
  // break has to pass here too.
  fed += more.size();
}

EventTextReader::EventTextReader(std::function<void(const EventRecord&)> take) : take_(std::move(take)) {}

bool EventTextReader::Read(std::string_view more) {
  constexpr std::size_t kBlock = 64 * 1024;
  // Going block by block keeps held_ down to the unfinished table and one block, even when the
  // caller hands over the whole text. Once there is a mistake, the rest is ignored.
  while (!mistake_ && !more.empty()) {
    const std::string_view block = more.substr(0, kBlock);
    more.remove_prefix(block.size());
    held_ += block;
    ScanEventText(scan_, block);
    ReadWholeTables(false);
    // Taken after the tables are read, so that a mistake in a whole table, which stands earlier in
    // the text, goes before the scan's own.
    if (!mistake_ && scan_.mistake) mistake_ = scan_.mistake;
  }
  return !mistake_;
}

// Call it once, after the last Read: only now is the last table known to be whole, and its record
// goes to take from here.
std::optional<TextFormMistake> EventTextReader::End() {
  if (!mistake_) ReadWholeTables(true);
  if (!mistake_ && count_ == 0)
    mistake_ = TextFormMistake{1, 1, "no [[event]] in the text; an event file holds at least one"};
  return mistake_;
}

void EventTextReader::ReadWholeTables(bool atEnd) {
  std::vector<EventTextScan::Piece>& pieces = scan_.pieces;
  // Pieces carry offsets in the whole text, and heldAt_ is the offset of held_'s first byte. With
  // heldAt_ 1000, a piece from 1200 to 1500 is the 300 bytes at 200 in held_.
  const std::size_t heldEnd = heldAt_ + held_.size();
  // Every table the next one has begun is whole; at the end, the last too.
  const std::size_t whole = atEnd ? pieces.size() : pieces.size() - 1;
  std::size_t read = 0;
  for (; read < whole && !mistake_; ++read) {
    const EventTextScan::Piece& piece = pieces[read];
    const bool moreFollow = read + 1 < pieces.size();
    const std::size_t end = moreFollow ? pieces[read + 1].begin : heldEnd;
    const std::string_view part = std::string_view(held_).substr(piece.begin - heldAt_, end - piece.begin);
    const int linesBefore = piece.line - 1;
    try {
      // Only the two kinds of mistake are caught. Another exception, such as one thrown by take,
      // leaves through Read or End.
      ReadPiece(part, first_, moreFollow, count_, take_);
    } catch (const toml::parse_error& e) {
      const int line = int(e.source().begin.line);
      mistake_ = TextFormMistake{line + linesBefore, int(e.source().begin.column),
                                 std::string(e.description()) + DecimalCommaHint(LineOf(part, line))};
    } catch (const Mistake& m) { mistake_ = TextFormMistake{int(m.at.line) + linesBefore, int(m.at.column), m.what}; }
    first_ = false;
  }
  pieces.erase(pieces.begin(), pieces.begin() + std::ptrdiff_t(read));
  // Only the tables not read yet stay held.
  const std::size_t keepFrom = pieces.empty() ? heldEnd : pieces.front().begin;
  // The text is cut and heldAt_ moved to the same place; if one went without the other, every
  // later piece would be cut from the wrong bytes.
  held_.erase(0, keepFrom - heldAt_);
  heldAt_ = keepFrom;
}

std::optional<TextFormMistake> ReadEventText(std::string_view text,
                                             const std::function<void(const EventRecord&)>& take) {
  // A text of more events than a file holds is refused before any of it
  // is read: the records would be written for nothing.
  EventHeaderBound bound;
  // Three steps of rising cost: the size alone, then the count of lines, and a full scan only when
  // that count may pass the limit. An ordinary text pays for the first alone.
  if (text.size() >= ShortestTextOfTooManyEvents) bound.Count(text);
  if (bound.MayPass()) {
    EventTextScan check;
    // This scan is made only for its mistake, so it need not gather a list of millions of pieces.
    check.keepPieces = false;
    ScanEventText(check, text);
    if (check.mistake) return check.mistake;
  }
  EventTextReader reader(take);
  // The result can be ignored: the reader keeps its mistake, and End returns it.
  reader.Read(text);
  return reader.End();
}

TextFormResult EventsFromText(std::string_view text) {
  TextFormResult result;
  result.mistake = ReadEventText(text, [&](const EventRecord& r) { result.records.push_back(r); });
  // Events before the mistake are in the list already; a caller gets either all the records or
  // none.
  if (result.mistake) result.records.clear();
  return result;
}

}  // namespace editor
