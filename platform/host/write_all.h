// Output to the host: everything written, whatever the descriptor does.
#pragma once
#include <cstddef>
#include <string_view>

namespace platform::host {

// Writes all n bytes to fd: short writes are continued, EINTR is retried
// and a non-blocking descriptor that is full (EAGAIN) is waited for with
// poll. False when the descriptor fails (a terminal that has gone); what
// was written stays written. Only write and poll are called, so a signal
// handler may use it.
bool WriteAll(int fd, const char* data, std::size_t n);
inline bool WriteAll(int fd, std::string_view text) { return WriteAll(fd, text.data(), text.size()); }

}  // namespace platform::host
