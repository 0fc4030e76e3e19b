/*
 * Opens, reads and deletes files that several nodes may use at once, handing DOS errors back as
 * return values. That needs I/O checking off: ReadTextLines and DeleteShared hold an Unchecked
 * themselves, while the two open functions leave it to their caller.
 */
#include "door/door_files.h"

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_sharing.h"

namespace door {

Unchecked::Unchecked() : saved(rt::IOChecking) { rt::IOChecking = false; }
Unchecked::~Unchecked() { rt::IOChecking = saved; }

void TakeTurnsWithOtherNodes() { platform::Int21_440B_SetSharingRetry(NodeSharingPauseMs, NodeSharingRetries); }

int OpenShared(rt::File& f, std::string_view name, uint8_t mode, uint16_t recSize) {
  rt::Assign(f, name);
  rt::FileMode = mode;
  rt::Reset(f, recSize);
  // FileMode is global, so later opens get read/write again.
  rt::FileMode = 2;
  return rt::IOResult();
}

int OpenOrMakeShared(rt::File& f, std::string_view name, uint8_t mode, uint16_t recSize) {
  int error = OpenShared(f, name, mode, recSize);
  if (error != platform::DosError::FileNotFound) return error;
  // Another node may make the file between the failed open and this call; FileExists then leads to
  // a second open of that node's file.
  rt::RewriteNew(f, recSize);
  error = rt::IOResult();
  return error == platform::DosError::FileExists ? OpenShared(f, name, mode, recSize) : error;
}

std::optional<std::vector<std::string>> ReadTextLines(std::string_view name, uint8_t mode, uint32_t maxBytes) {
  Unchecked unchecked;
  rt::File f;
  if (OpenShared(f, name, mode, 1) != 0) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has begun and not yet ended
  char buf[512];
  uint32_t total = 0;
  for (;;) {
    uint16_t done = 0;
    rt::BlockRead(f, buf, sizeof buf, &done);
    if (rt::IOResult() != 0 || done == 0) break;
    for (uint16_t i = 0; i < done; ++i) {
      char c = buf[i];
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
        open = false;
      } else if (c != '\r') {
        // Characters past the 255th are dropped, but the line goes on to its '\n'.
        if (line.size() < 255) line += c;
        open = true;
      }
    }
    total += done;
    // Tested after whole blocks, so a limit of 1000 lets 1024 bytes in.
    if (total >= maxBytes) break;
  }
  // A last line without '\n' still counts: "a\nb" gives two lines, "a\n" one.
  if (open) lines.push_back(line);
  rt::Close(f);
  rt::IOResult();
  return lines;
}

std::string NodeFileName(std::string_view name, unsigned node) {
  std::string out(name);
  // Replaces one mark only: "NODE*N.DAT" for node 3 becomes "NODE3.DAT".
  std::size_t at = out.find("*N");
  if (at == std::string::npos) at = out.find("*n");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(node));
  return out;
}

int DeleteShared(std::string_view name) {
  Unchecked unchecked;
  rt::File f;
  rt::Assign(f, name);
  rt::Erase(f);
  return rt::IOResult();
}

}  // namespace door
