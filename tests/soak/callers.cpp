/*
 * Plays one telnet call against a running door, in the manner of one of five kinds of caller.
 * CallOnce follows the dialogue step by step: cursor probe, question, news, final key, hang-up. It
 * waits for the door's text before it sends the next answer, except for the caller who never
 * reads, who is followed through the log instead. An empty failure in the CallOutcome means
 * success; otherwise it names the step that went wrong.
 */
#include "tests/soak/callers.h"

#include <chrono>
#include <thread>

#include "tests/support/telnet_caller.h"

namespace soak {

namespace {
constexpr int Patience = 30000;  // ms; a passing call never waits so long

// Pumps until one of the texts has come; the one that came, or "".
std::string WaitForEither(testsupport::TelnetCaller& caller, const std::string& a, const std::string& b) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
  for (;;) {
    for (const std::string* t : {&a, &b})
      if (caller.Data().find(*t) != std::string::npos) return *t;
    // The last Pump may have brought the awaited text along with the end of the connection, so the
    // data is searched once more before giving up. If both texts are there, a wins.
    if (std::chrono::steady_clock::now() > deadline || !caller.Pump(20)) {
      for (const std::string* t : {&a, &b})
        if (caller.Data().find(*t) != std::string::npos) return *t;
      return "";
    }
  }
}

std::string Tail(const std::string& data) { return data.size() > 300 ? data.substr(data.size() - 300) : data; }
}  // namespace

const char* KindName(CallerKind kind) {
  switch (kind) {
    case CallerKind::Bbs437: return "code page 437 BBS terminal";
    case CallerKind::Utf8: return "UTF-8 xterm-like terminal";
    case CallerKind::Ascii: return "ASCII-only terminal";
    case CallerKind::NeverReads: return "caller who never reads";
    case CallerKind::HangsUp: return "caller who hangs up mid-page";
  }
  return "?";
}

std::string StandTyped(CallerKind kind, int stand) {
  std::string number = std::to_string(stand);
  // clang-format off
  if (kind == CallerKind::Utf8) return "S\xC3\xBC" "d " + number;  // Süd, as UTF-8
  // The literal is split because d is a hex digit and would otherwise be read as part of the
  // escape before it.
  if (kind == CallerKind::Bbs437) return "S\x81" "d " + number;    // Süd, in code page 437
  return "Stand " + number;
  // clang-format on
}

std::string StandLogged(CallerKind kind, int stand) {
  // clang-format off
  if (kind == CallerKind::Utf8 || kind == CallerKind::Bbs437) return "S\x81" "d " + std::to_string(stand);
  // clang-format on
  return "Stand " + std::to_string(stand);
}

CallOutcome CallOnce(const testsupport::ActivatedDoor& door, CallerKind kind, int stand,
                     const std::function<std::string()>& logText) {
  CallOutcome out;
  testsupport::TelnetCaller caller;
  if (!door.Connect(caller)) {
    out.failure = "could not connect";
    return out;
  }
  // out.logged keeps its value, so a call that fails after its stand was taken still reports it as
  // logged.
  auto fail = [&](const std::string& what) {
    out.failure = what + "; the caller got: " + Tail(caller.Data());
    return out;
  };
  // The line end is part of the search, so that stand 1 is not found in the line of stand 12.
  const std::string logged = "Snack stand: " + StandLogged(kind, stand) + "\r\n";

  if (kind == CallerKind::NeverReads) {
    caller.ShrinkReceiveBuffer();
    // Name, Return and the key for the news go out in one piece, since this caller waits for no
    // prompt.
    caller.SendText(StandTyped(kind, stand) + "\r ");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    while (logText().find(logged) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return fail("its stand never reached the log");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    out.logged = true;
    caller.Reset();
    return out;
  }

  // The probe: a cursor report as the terminal would give it.
  if (kind == CallerKind::Bbs437 || kind == CallerKind::Utf8 || kind == CallerKind::HangsUp) {
    if (!caller.WaitFor("\x1b[6n", Patience)) return fail("no cursor probe");
    // The two answers differ only in the column, 2 or 3. The ASCII caller sends none and goes
    // straight on to the question.
    caller.SendText(kind == CallerKind::Utf8 ? "\x1b[1;2R" : "\x1b[1;3R");
  }
  if (!caller.WaitFor("What is the name of your snack stand?", Patience)) return fail("no question");
  caller.SendText(StandTyped(kind, stand) + "\r");
  if (!caller.WaitFor("what a fine name", Patience)) return fail("its stand was not taken");
  out.logged = true;
  if (!caller.WaitFor("Press any key for today's news", Patience)) return fail("no news");
  caller.SendText(" ");
  const std::string more = "Continue? [Yes/no/=]", end = "Press any key to return to the BBS";
  std::string seen = WaitForEither(caller, more, end);
  if (seen.empty()) return fail("the news stopped");
  if (kind == CallerKind::HangsUp) {
    caller.Reset();
    return out;
  }
  if (seen == more) {
    // News that fit without a Continue prompt lead directly to the end text, so this answer is
    // sent only when the prompt came.
    caller.SendText("=");
    if (!caller.WaitFor(end, Patience)) return fail("the rest of the news did not come");
  }
  caller.SendText("x");
  if (!caller.WaitForClose(Patience)) return fail("the door did not hang up at the end");
  return out;
}

}  // namespace soak
