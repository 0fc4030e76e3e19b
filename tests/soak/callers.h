// The callers of a day at the BBS, each kind as its terminal behaves: what
// one call of each does, and what came of it.
#pragma once
#include <functional>
#include <string>

#include "tests/support/activated_door.h"

namespace soak {

enum class CallerKind {
  Bbs437,      // a code page 437 BBS terminal: answers the cursor probe two columns on
  Utf8,        // a UTF-8, xterm-like terminal: answers it one column on, types UTF-8
  Ascii,       // a plain terminal: never answers the probe, types ASCII only
  NeverReads,  // types everything at once and never reads a byte, then hangs up
  HangsUp,     // hangs up in the middle of the news
};
constexpr int CallerKinds = 5;
const char* KindName(CallerKind kind);

struct CallOutcome {
  bool logged = false;  // the door took the stand's name: its line must be in the log once
  std::string failure;  // empty: the call went as the caller expected
};

// One call of this kind to the door behind the activator, naming the snack
// stand by its number; logText reads the log that call writes to, for the
// caller who never reads (he hangs up once his line is there).
CallOutcome CallOnce(const testsupport::ActivatedDoor& door, CallerKind kind, int stand,
                     const std::function<std::string()>& logText);

// The stand's name as the caller types it and as the log holds it (code
// page 437).
std::string StandTyped(CallerKind kind, int stand);
std::string StandLogged(CallerKind kind, int stand);

}  // namespace soak
