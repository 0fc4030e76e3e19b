// The terminal's key decoder over any byte stream, arriving in any pieces
// and pauses: every key it delivers is one the BIOS can deliver, the pieces
// do not change the keys, and after the pause no escape sequence stays
// pending (a started UTF-8 character may, without a deadline), so the next
// key pressed is read as itself.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/keys/terminal_input.h"

using platform::InputDecoder;
using platform::KeyEvent;

namespace {

std::string Describe(const std::vector<KeyEvent>& keys) {
  std::string out;
  for (const KeyEvent& k : keys)
    out += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + (k.bell ? ",bell" : "") + ")";
  return out;
}

void CheckKeys(const std::vector<KeyEvent>& keys, std::size_t from) {
  for (std::size_t i = from; i < keys.size(); ++i) {
    const KeyEvent& k = keys[i];
    // A key is a character, or 0 and a scan code; the bell carries neither.
    if (k.bell) FUZZ_CHECK(k.ch == 0 && k.scan == 0, "a bell that is also a key " + Describe({k}));
    else FUZZ_CHECK(k.ch != 0 || k.scan != 0, "a key 0 without a scan code");
  }
}

void CheckPending(const InputDecoder& d, uint64_t now) {
  FUZZ_CHECK(d.pendingLength <= sizeof d.pending, "pending bytes beyond the buffer");
  int due = platform::InputDeadlineMs(d, now);
  if (d.pendingLength == 0 || d.pending[0] != 0x1b)
    FUZZ_CHECK(due == -1, "a deadline without an escape sequence pending");
  else FUZZ_CHECK(due >= 0 && due <= d.escPauseMs, "a deadline beyond the pause: " + std::to_string(due));
}

// After the pause nothing stays: the decoder reads an arrow and a letter
// typed then as exactly those two keys.
void CheckSettled(InputDecoder& d, uint64_t& now, std::vector<KeyEvent>& keys) {
  now += uint64_t(d.escPauseMs);
  platform::ExpireInput(d, now, keys);
  FUZZ_CHECK(d.pendingLength == 0 || d.pending[0] != 0x1b, "an escape sequence left pending after the pause");
  FUZZ_CHECK(d.pendingLength <= 3, "more than a started UTF-8 character left pending");
  FUZZ_CHECK(platform::InputDeadlineMs(d, now) == -1, "a deadline after the pause");
  std::vector<KeyEvent> next;
  now += 1000;
  platform::FeedInput(d, "\x1b[Aq", now, next);
  const std::vector<KeyEvent> want{{0, 72}, {'q', 16}};
  FUZZ_CHECK(next == want, "the keys after the pause read as " + Describe(next));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzsupport::ByteReader in(data, size);
  const uint8_t settings = in.Byte();
  const bool utf8 = settings & 1;
  const bool caller = settings & 2;  // a caller's keys on the serial line
  const int pause = int(in.Below(120));
  auto reset = [&](InputDecoder& decoder) {
    platform::ResetDecoder(decoder, utf8, pause);
    decoder.caller = caller;
  };

  // Pieces: a header byte (bit 7: the pause may pass first; the low bits: the
  // milliseconds since the last piece), a length, the bytes.
  InputDecoder d;
  reset(d);
  std::vector<KeyEvent> keys;
  std::string all;
  uint64_t now = 1000;
  while (!in.Empty()) {
    uint8_t header = in.Byte();
    now += header & 0x7F;
    if (header & 0x80) {
      std::size_t before = keys.size();
      platform::ExpireInput(d, now, keys);
      CheckKeys(keys, before);
      CheckPending(d, now);
    }
    std::string piece = in.Take(in.Below(16) + 1);
    all += piece;
    std::size_t before = keys.size();
    platform::FeedInput(d, piece, now, keys);
    CheckKeys(keys, before);
    CheckPending(d, now);
  }
  CheckSettled(d, now, keys);

  // The same bytes in one piece and byte by byte, with no pause between
  // them: the same keys.
  InputDecoder whole, single;
  reset(whole);
  reset(single);
  std::vector<KeyEvent> wholeKeys, singleKeys;
  platform::FeedInput(whole, all, 5000, wholeKeys);
  for (char c : all) platform::FeedInput(single, std::string(1, c), 5000, singleKeys);
  FUZZ_CHECK(wholeKeys == singleKeys,
             "the pieces change the keys: " + Describe(wholeKeys) + " against " + Describe(singleKeys));
  uint64_t later = 5000;
  CheckSettled(whole, later, wholeKeys);
  CheckKeys(wholeKeys, 0);

  // Plain printable ASCII is read as itself, character by character.
  bool plain = utf8;
  for (char c : all) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) {
    std::vector<KeyEvent> text;
    InputDecoder t;
    reset(t);
    platform::FeedInput(t, all, 0, text);
    FUZZ_CHECK(text.size() == all.size(), "printable text gave " + std::to_string(text.size()) + " keys");
    for (std::size_t i = 0; i < text.size(); ++i) FUZZ_CHECK(text[i].ch == uint8_t(all[i]), "a letter read as another");
  }
  return 0;
}
