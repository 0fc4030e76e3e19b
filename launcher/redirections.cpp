/*
 * Cuts the redirections out of a command tail and keeps their file names as heap strings.
 * ParseRedirections works from left to right on the shrinking text, StoreName allocates, and
 * FreeRedirections must follow even a failed parse, because names stored earlier are still held.
 */
#include "launcher/redirections.h"

#include <string_view>

#include "runtime/heap.h"

namespace launcher {

namespace {
constexpr std::string_view kDelimiters = ";,=+/\"[]|<> \t";

// A copy on the heap: length byte, text, zero byte. Null when the heap has
// no room for it.
platform::FarPtr StoreName(const std::string& text) {
  // Two bytes more than the text: "out.txt" takes 9. FreeName works the size out again from the
  // length byte, so that byte must not change.
  uint32_t size = uint32_t(text.size()) + 2;
  if (rt::MaxAvail() < size) return {};
  platform::FarPtr p = rt::GetMem(size);
  uint8_t* bytes = rt::HeapBytes(p);
  bytes[0] = uint8_t(text.size());
  text.copy(reinterpret_cast<char*>(bytes + 1), text.size());
  bytes[1 + text.size()] = 0;
  return p;
}

void FreeName(platform::FarPtr& p) {
  if (p.IsNull()) return;
  rt::FreeMem(p, uint32_t(rt::HeapBytes(p)[0]) + 2);
  // Cleared so that a second call finds null and frees nothing.
  p = {};
}
}  // namespace

bool IsDelimiter(char c) { return kDelimiters.find(c) != std::string_view::npos; }

bool ParseRedirections(std::string& parameters, std::size_t position, Redirections& names) {
  while (position < parameters.size()) {
    char c = parameters[position];
    std::size_t start = position++;
    platform::FarPtr* slot = &names.InName;
    bool append = false;
    if (c == '>') {
      slot = &names.OutName;
      if (position < parameters.size() && parameters[position] == '&') {
        slot = &names.ErrName;
        ++position;
      }
      // For ">&>log" the slot is already ErrName here, and the stored name becomes ">log".
      if (position < parameters.size() && parameters[position] == '>') {
        append = true;
        ++position;
      }
    }
    while (position < parameters.size() && IsBlank(parameters[position])) ++position;
    std::size_t from = position;
    while (position < parameters.size() && !IsDelimiter(parameters[position])) ++position;
    if (position == from) return false;
    std::string name = (append ? ">" : "") + parameters.substr(from, position - from);
    parameters.erase(start, position - start);
    // Tested before storing, as overwriting the pointer would lose the first name's heap block.
    if (!slot->IsNull()) return false;
    *slot = StoreName(name);
    if (slot->IsNull()) return false;
    // After the erase, start is the first character behind the removed piece; when nothing more is
    // found, npos ends the loop.
    position = parameters.find_first_of("<>", start);
  }
  return true;
}

std::string RedirectionName(platform::FarPtr name) {
  if (name.IsNull()) return {};
  const uint8_t* bytes = rt::HeapBytes(name);
  return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
}

void FreeRedirections(Redirections& names) {
  FreeName(names.InName);
  FreeName(names.OutName);
  FreeName(names.ErrName);
}

}  // namespace launcher
