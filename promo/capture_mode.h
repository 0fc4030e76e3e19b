// Capture mode: PROMO_CAPTURE names the PNG file, PROMO_FRAMES the number
// of frames to run, unpaced and without a display, before it is written.
#pragma once
#include <cstdint>
#include <string>

namespace promo {

struct CaptureRequest {
  bool active = false;
  std::string file;
  uint64_t frames = 0;
  std::string error;  // set when the request cannot be carried out
};

// From the two values as found in the environment (null when unset).
CaptureRequest ParseCapture(const char* file, const char* frames);
CaptureRequest CaptureFromEnvironment();

}  // namespace promo
