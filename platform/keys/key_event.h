// One key as the BIOS keyboard delivers it: the character and the scan code
// that interrupt 16h function 00h returns.
#pragma once
#include <cstdint>

namespace platform {

struct KeyEvent {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool bell = false;  // a typed character without a CP437 form: ring, no key
  bool operator==(const KeyEvent&) const = default;
};

}  // namespace platform
