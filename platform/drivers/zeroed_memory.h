// Memory that reads as zeros and takes the host's pages only when a
// program first writes them: the drivers' expanded and extended memory,
// megabytes of which most programs never touch.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

class ZeroedMemory {
 public:
  ZeroedMemory() = default;
  explicit ZeroedMemory(std::size_t bytes);
  ~ZeroedMemory();
  ZeroedMemory(ZeroedMemory&& other) noexcept;
  ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;
  ZeroedMemory(const ZeroedMemory&) = delete;
  ZeroedMemory& operator=(const ZeroedMemory&) = delete;

  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform
