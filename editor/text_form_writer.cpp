#include <cmath>
#include <cstring>
#include <string>

#include "editor/item_names.h"
#include "editor/text_form.h"
#include "editor/text_form_keys.h"

namespace editor {

using namespace textform;

namespace {

// Zero bytes this short between two non-zero ones stay inside one raw run.
constexpr std::size_t kRawGap = 8;

// The item an amount names exactly, or 0.
int ItemOfAmount(const rt::Real48& amount, bool canonical) {
  const double v = amount.ToDouble();
  if (!canonical || v != std::trunc(v) || v < 1 || v > ExtraStaffNumber) return 0;
  return int(v);
}

// The first byte from at on that is not zero, or end. Most records hold
// long runs of zeros.
std::size_t NextNonZero(const uint8_t* b, std::size_t at, std::size_t end) {
  static constexpr uint8_t kZeros[kRecordSize] = {};
  if (std::memcmp(b + at, kZeros, end - at) == 0) return end;
  while (at + 32 <= end && std::memcmp(b + at, kZeros, 32) == 0) at += 32;
  while (at < end && b[at] == 0) ++at;
  return at;
}

// The raw runs of a record: offset and bytes, non-zero bytes only, in runs
// that never cross a byte another key gives. Nothing when there are none.
void AppendRawLine(std::string& out, const EventRecord& r) {
  const uint8_t* b = BytesOf(r);
  bool first = true;
  std::size_t at = 0;
  while (at < kRecordSize) {
    if (at < kArticleAt && at % kLineSize == 0 && r.EventText[at / kLineSize].len <= EventTextWidth) {
      at += r.EventText[at / kLineSize].len + 1u;  // the line's own length and text
      continue;
    }
    if (b[at] == 0) {
      at = NextNonZero(b, at, at < kArticleAt ? (at / kLineSize + 1) * kLineSize : kRecordSize);
      continue;
    }
    if (KeyGivesByte(r, at)) {
      ++at;
      continue;
    }
    std::size_t end = at + 1;  // one past the last non-zero byte of the run
    for (std::size_t next = end; next < kRecordSize && next - end < kRawGap && !KeyGivesByte(r, next); ++next)
      if (b[next] != 0) end = next + 1;
    out += first ? "raw = { " : ", ";
    first = false;
    out += std::to_string(at);
    out += " = \"";
    out += Hex(b + at, end - at);
    out += '"';
    at = end;
  }
  if (!first) out += " }\n";
}

}  // namespace

std::string EventTextHeading(uint64_t records) {
  return "# PIVARA event file: " + std::to_string(records) + (records == 1 ? " event" : " events") +
         ", one [[event]] each, in file order.\n"
         "# PIVARA --import-text THIS.TOML EVENTS.DAT writes the event file from it.\n";
}

void WriteEvent(std::string& out, const EventRecord& r) {
  auto line = [&](std::string_view key, std::string_view value) {
    out += key;
    out += " = ";
    out += value;
    out += '\n';
  };
  auto nameLine = [&](std::string_view key, std::string_view cp437) {
    out += key;
    out += " = ";
    AppendTomlString(out, cp437);
    out += '\n';
  };
  out += "\n[[event]]\n";
  if (r.Active <= 1) line("active", FlagText(r.Active));
  if (r.Marked <= 1) line("marked", FlagText(r.Marked));
  if (r.Article != 0) {
    std::string_view name = ArticleName(r.Article);
    if (name.empty()) line("article", std::to_string(r.Article));
    else nameLine("article", name);
  }

  const bool zeroAmount = r.Amount == rt::Real48{};
  const bool canonical = zeroAmount || Canonical(r.Amount);
  const int item = zeroAmount ? 0 : ItemOfAmount(r.Amount, canonical);
  bool amountByName = false;
  auto itemKey = [&](std::string_view key, uint8_t b, uint8_t other, std::string_view name) {
    if (b != 1) return;  // 0 is left out, others go through raw
    if (other != 1 && !name.empty()) {
      nameLine(key, name);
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
    line(cash ? "cash" : "amount", AmountText(r.Amount, canonical));
    if (!canonical) line("amount_bytes", "\"" + Hex(r.Amount.bytes, sizeof r.Amount.bytes) + "\"");
  }

  out += "text = [\n";
  for (const auto& text : r.EventText) {
    out += "  ";
    AppendTomlString(out, text.view());
    out += ",\n";
  }
  out += "]\n";
  AppendRawLine(out, r);
}

std::string EventsToText(std::span<const EventRecord> records) {
  std::string out = EventTextHeading(records.size());
  for (const EventRecord& r : records) WriteEvent(out, r);
  return out;
}

}  // namespace editor
