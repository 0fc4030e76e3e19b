// How the door library opens the files it shares with the BBS and the
// other nodes: every open in a DOS sharing mode, the run time's default
// mode back right after it, errors returned rather than raised.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files.h"

namespace door {

// Sharing modes (DOS open modes) of the files.
constexpr uint8_t ReadDenyWrite = 0x20;
constexpr uint8_t ReadWriteDenyAll = 0x12;
constexpr uint8_t ReadWriteDenyNone = 0x42;
constexpr uint8_t ReadDenyNone = 0x40;
constexpr uint8_t WriteDenyAll = 0x11;
constexpr uint8_t ReadWriteDenyWrite = 0x22;

// While it lives the run time's errors are kept for IOResult ({$I-}).
struct Unchecked {
  bool saved;
  Unchecked();
  ~Unchecked();
  Unchecked(const Unchecked&) = delete;
  Unchecked& operator=(const Unchecked&) = delete;
};

// Another node holds a shared file for a moment only: from the start of
// remote mode on, an open or create that another open of the file refuses
// is tried again (DOS's 440Bh) every NodeSharingPauseMs, for about three
// seconds, before the refusal is reported, as multi-node DOS programs had
// their SHARE set up.
constexpr uint16_t NodeSharingPauseMs = 20, NodeSharingRetries = 150;
void TakeTurnsWithOtherNodes();

// Opens an existing file in mode; the DOS error number, 0 when it opened.
// Call it inside an Unchecked.
int OpenShared(rt::File& f, std::string_view name, uint8_t mode, uint16_t recSize);

// The lines of a text file (CR LF or LF; a line longer than 255
// characters keeps its first 255), at most maxBytes of it read; nothing
// when it cannot be opened.
std::optional<std::vector<std::string>> ReadTextLines(std::string_view name, uint8_t mode, uint32_t maxBytes = 65536);

// Opens a file in mode, or makes it when it is missing, never over one
// another node made meanwhile (that one is opened); the DOS error number,
// 0 when it is open. Call it inside an Unchecked.
int OpenOrMakeShared(rt::File& f, std::string_view name, uint8_t mode, uint16_t recSize);

// Deletes a file; the DOS error number, 0 when it is gone.
int DeleteShared(std::string_view name);

// A file name of one node: the first "*N" (or "*n") stands for the node
// number in decimal.
std::string NodeFileName(std::string_view name, unsigned node);

}  // namespace door
