#include "editor/text_form_keys.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"

namespace editor::textform {

namespace {

constexpr FlagByte kFlags[] = {
    {kAdvertAt, "advert"}, {kExtraAt, "extra"}, {kActiveAt, "active"}, {kMarkedAt, "marked"}};

// Whether a text of the writer gives back the amount, read as the reader
// reads it. Rounded to few digits, a value near the largest can pass it.
bool GivesBack(const char* text, const rt::Real48& amount) {
  double v = std::strtod(text, nullptr);
  return rt::FitsReal48(v) && rt::Real48::FromDouble(v) == amount;
}

// Code page 437 keeps ASCII's printable characters where ASCII has them.
constexpr bool PrintableAsciiAsItIs() {
  for (uint8_t c = 0x20; c < 0x7F; ++c)
    if (platform::UnicodeFromCp437(c) != c) return false;
  return true;
}
static_assert(PrintableAsciiAsItIs());

bool Plain(uint8_t c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

// Where the run of Plain characters from at on ends; eight at a time.
std::size_t PlainRunEnd(std::string_view s, std::size_t at) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  auto hasZeroByte = [](uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
  while (at + 8 <= s.size()) {
    uint64_t x;
    std::memcpy(&x, s.data() + at, 8);
    const bool below = ((x - kOnes * 0x20) & ~x & kHigh) != 0;  // some byte < 0x20 (or >= 0x80)
    const bool high = ((x + kOnes) | x) & kHigh;                // some byte >= 0x7F
    if (below || high || hasZeroByte(x ^ (kOnes * '"')) || hasZeroByte(x ^ (kOnes * '\\'))) break;
    at += 8;
  }
  while (at < s.size() && Plain(uint8_t(s[at]))) ++at;
  return at;
}

}  // namespace

const FlagByte* FlagAt(std::size_t at) {
  for (const FlagByte& f : kFlags)
    if (f.at == at) return &f;
  return nullptr;
}

bool KeyGivesByte(const EventRecord& r, std::size_t at) {
  if (at < kArticleAt) {
    const auto& line = r.EventText[at / kLineSize];
    std::size_t pos = at % kLineSize;
    return pos == 0 ? line.len <= EventTextWidth : pos <= line.Length();
  }
  if (at == kArticleAt || at == kDirectionAt) return true;
  if (at >= kAmountAt && at < kAmountAt + sizeof(rt::Real48)) return true;
  if (FlagAt(at)) return BytesOf(r)[at] <= 1;
  return false;
}

std::string KeyOfByte(const EventRecord& r, std::size_t at) {
  if (!KeyGivesByte(r, at)) return {};
  if (at < kArticleAt) return "text line " + std::to_string(at / kLineSize + 1);
  if (at == kArticleAt) return "article";
  if (at == kDirectionAt) return "direction";
  if (const FlagByte* f = FlagAt(at)) return std::string(f->key);
  return "amount";
}

bool NeedsDirection(const EventRecord& r) {
  return r.Amount != rt::Real48{} && (r.Article != 0 || (r.AffectsAdvert != 1 && r.AffectsExtra != 1));
}

void AppendTomlString(std::string& out, std::string_view cp437) {
  out += '"';
  std::size_t at = 0;
  while (at < cp437.size()) {
    // A run of printable ASCII but quote and backslash goes as it is.
    std::size_t plain = PlainRunEnd(cp437, at);
    out.append(cp437.data() + at, plain - at);
    if (plain == cp437.size()) break;
    const uint8_t c = uint8_t(cp437[plain]);
    at = plain + 1;
    char32_t u = c == 0 ? 0 : platform::UnicodeFromCp437(c);
    if (u == U'"') {
      out += "\\\"";
    } else if (u == U'\\') {
      out += "\\\\";
    } else if (u < 0x20 || u == 0x7F || u == 0xA0) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(u));
      out += escape;
    } else {
      platform::AppendUtf8(out, u);
    }
  }
  out += '"';
}

std::string TomlString(std::string_view cp437) {
  std::string out;
  AppendTomlString(out, cp437);
  return out;
}

std::string Hex(const uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string_view FlagText(uint8_t b) { return b == 1 ? "true" : "false"; }

// Every real with an exponent is a double exactly, and comes back from it
// as it was; without one, only the six zero bytes of 0 do.
bool Canonical(const rt::Real48& amount) { return amount.bytes[0] != 0 || amount == rt::Real48{}; }

std::string AmountText(const rt::Real48& amount) { return AmountText(amount, Canonical(amount)); }

std::string AmountText(const rt::Real48& amount, bool canonical) {
  const double v = amount.ToDouble();
  char text[64];
  // A whole number below 2^53 reads back as itself: its six bytes come
  // back exactly when they are the ones its double gives.
  if (canonical && v == std::trunc(v) && v != 0 && std::fabs(v) < 0x1p53) {
    char* end = std::to_chars(text, text + sizeof text, int64_t(v)).ptr;
    return std::string(text, end);
  }
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
    if (GivesBack(text, amount)) return text;
  }
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (GivesBack(text, amount)) break;
  }
  return text;  // 17 digits always give back the double, and so the real
}

}  // namespace editor::textform
