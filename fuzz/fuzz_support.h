// What the fuzz targets share: a reader of the fuzzer's bytes and a check
// that stops the run, so that libFuzzer (or the replay driver) reports the
// input that broke a rule.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/support.h"

namespace fuzzsupport {

// The fuzzer's bytes, taken from the front; an exhausted input reads zeros.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::size_t Left() const { return Empty() ? 0 : size_ - at_; }
  uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
  // A number from 0 to limit - 1 (limit >= 1).
  unsigned Below(unsigned limit) { return Byte() % limit; }
  std::string Take(std::size_t n);
  std::string Rest() { return Take(Left()); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Ends the run with the message on standard error (abort: libFuzzer keeps
// the input as a crash, the replay test fails).
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

// The machine powered on once per process (clearing the whole memory for
// every input would take most of the time), then for each input: the
// headless presenter with an empty key script and a blank screen, the DOS
// handles closed, a fresh console and program end, plain DOS as the
// environment.
void FreshInput();

// A directory of the process's own, removed at its end.
const testsupport::TempDir& Scratch();

}  // namespace fuzzsupport

#define FUZZ_CHECK(condition, what)                                                                   \
  do {                                                                                                \
    if (!(condition)) ::fuzzsupport::Fail(__FILE__, __LINE__, std::string(#condition ": ") + (what)); \
  } while (0)
