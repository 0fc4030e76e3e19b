#include "promo/capture_mode.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace promo {

CaptureRequest ParseCapture(const char* file, const char* frames) {
  CaptureRequest r;
  if (!file) return r;
  r.active = true;
  r.file = file;
  if (r.file.empty()) {
    r.error = "PROMO_CAPTURE names no file";
    return r;
  }
  const char* end = frames ? frames + std::strlen(frames) : nullptr;
  auto [ptr, ec] =
      frames ? std::from_chars(frames, end, r.frames) : std::from_chars_result{nullptr, std::errc::invalid_argument};
  if (!frames || ec != std::errc() || ptr != end || ptr == frames)
    r.error = "PROMO_FRAMES must be the number of frames to run (0 or more)";
  return r;
}

// clang-format off
CaptureRequest CaptureFromEnvironment() { return ParseCapture(std::getenv("PROMO_CAPTURE"), std::getenv("PROMO_FRAMES")); }

// clang-format on
}  // namespace promo
