#include "editor/text_form_keys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"

namespace editor::textform {

namespace {

constexpr FlagByte kFlags[] = {{kAdvertAt, "advert"}, {kExtraAt, "extra"}, {kActiveAt, "active"}, {kMarkedAt, "marked"}};

// Whether a text of the writer gives back the amount, read as the reader
// reads it. Rounded to few digits, a value near the largest can pass it.
bool GivesBack(const char* text, const rt::Real48& amount) {
  double v = std::strtod(text, nullptr);
  return rt::FitsReal48(v) && rt::Real48::FromDouble(v) == amount;
}

}  // namespace

const FlagByte* FlagAt(std::size_t at) {
  for (const FlagByte& f : kFlags)
    if (f.at == at) return &f;
  return nullptr;
}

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

bool NeedsDirection(const EventRecord& r) {
  return r.Amount != rt::Real48{} && (r.Article != 0 || (r.AffectsAdvert != 1 && r.AffectsExtra != 1));
}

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
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(u));
      out += escape;
    } else {
      platform::AppendUtf8(out, u);
    }
  }
  return out + "\"";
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

std::string FlagText(uint8_t b) { return b == 1 ? "true" : "false"; }

bool Canonical(const rt::Real48& amount) { return rt::Real48::FromDouble(amount.ToDouble()) == amount; }

std::string AmountText(const rt::Real48& amount) {
  const double v = amount.ToDouble();
  char text[64];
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
