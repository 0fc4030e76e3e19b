// How the bytes of a record meet the keys of its text: which key gives a
// byte, and how the values the writer and the reader's mistakes spell are
// written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/event_file.h"
#include "runtime/real48.h"

namespace editor::textform {

constexpr std::size_t kRecordSize = sizeof(EventRecord);
constexpr std::size_t kLineSize = EventTextWidth + 1;
constexpr std::size_t kArticleAt = offsetof(EventRecord, Article);
constexpr std::size_t kAmountAt = offsetof(EventRecord, Amount);
constexpr std::size_t kDirectionAt = offsetof(EventRecord, Direction);
constexpr std::size_t kAdvertAt = offsetof(EventRecord, AffectsAdvert);
constexpr std::size_t kExtraAt = offsetof(EventRecord, AffectsExtra);
constexpr std::size_t kActiveAt = offsetof(EventRecord, Active);
constexpr std::size_t kMarkedAt = offsetof(EventRecord, Marked);

inline const uint8_t* BytesOf(const EventRecord& r) { return reinterpret_cast<const uint8_t*>(&r); }
inline uint8_t* BytesOf(EventRecord& r) { return reinterpret_cast<uint8_t*>(&r); }

// The flag bytes, which their keys give only as true and false.
struct FlagByte {
  std::size_t at;
  std::string_view key;
};
const FlagByte* FlagAt(std::size_t at);

// The key that gives the byte at this offset of the record, or empty when
// only raw can: what lies behind a line's length (and the length itself
// when it is more than a line holds), SpareByte, Reserved, SpareText, and
// a flag byte other than 0 and 1.
std::string KeyOfByte(const EventRecord& r, std::size_t at);
bool KeyGivesByte(const EventRecord& r, std::size_t at);

// Whether the record's amount goes a way that the text has to name: that
// of an article, or cash (no article, and advert and extra not 1). Without
// a direction such an event does nothing, so a text says so in as many
// words: direction = 0.
bool NeedsDirection(const EventRecord& r);

// A TOML basic string of CP437 text. Code 0 and the no-break space are
// written as escapes: they would look like blanks.
std::string TomlString(std::string_view cp437);
void AppendTomlString(std::string& out, std::string_view cp437);

std::string Hex(const uint8_t* bytes, std::size_t n);

// A flag byte of 0 or 1; other values go through raw.
std::string_view FlagText(uint8_t b);

// Whether the amount's bytes are those its double gives back.
bool Canonical(const rt::Real48& amount);

// The shortest decimal that gives back the same six bytes; whole values
// without an exponent.
std::string AmountText(const rt::Real48& amount);
// The same when whether the amount is Canonical is known already.
std::string AmountText(const rt::Real48& amount, bool canonical);

}  // namespace editor::textform
