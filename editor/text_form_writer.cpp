#include "editor/text_form.h"

#include <cmath>
#include <string>

#include "editor/item_names.h"
#include "editor/text_form_keys.h"

namespace editor {

using namespace textform;

namespace {

// Zero bytes this short between two non-zero ones stay inside one raw run.
constexpr std::size_t kRawGap = 8;

// The item an amount names exactly, or 0.
int ItemOfAmount(const rt::Real48& amount) {
  const double v = amount.ToDouble();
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
    if (b[at] == 0 || !KeyOfByte(r, at).empty()) {
      ++at;
      continue;
    }
    std::size_t end = at + 1;  // one past the last non-zero byte of the run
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

}  // namespace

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

}  // namespace editor
