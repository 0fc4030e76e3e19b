/*
 * Leads one caller through the visit, from the greeting to the last key press, and supplies the
 * two hooks that warn about idle and remaining time. RunDemo goes straight through its steps,
 * while the hooks are handed to the door library before it starts. They keep no state, so each
 * answer depends only on the minutes passed in.
 */
#include "doordemo/demo.h"

#include <string>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/language.h"
#include "door/line_input.h"
#include "door/system_log.h"
#include "door/text_display.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace doordemo {

namespace {

constexpr uint8_t StandNameLength = 30;

std::string Caller() { return door::ImageString(door::drop::UserName, door::drop::UserNameLen); }

}  // namespace

// The warning needs exactly 4 minutes, so a call with another count does not repeat it. With 4 the
// result is still false; from 5 on the closing text is shown and true asks for the end.
bool InactivityHook(uint16_t minutesIdle) {
  if (minutesIdle == IdleWarningMinutes) {
    rt::WriteLn();
    rt::WriteLn("`A12:" + door::GetLangString(67));
  }
  if (minutesIdle < IdleLimitMinutes) return false;
  rt::WriteLn();
  rt::WriteLn("`A12:" + door::GetLangString(66));
  return true;
}

// Warns at 2 and at 1 minute left and stays silent at 0.
void MinuteHook(uint16_t minutesLeft) {
  if (minutesLeft == 0 || minutesLeft > 2) return;
  rt::WriteLn();
  rt::WriteLn("`A14:" + door::GetLangString(65) + " " + std::to_string(minutesLeft) + " " + door::GetLangString(40));
}

void RunDemo() {
  door::LogLine("DOORDEMO entered by " + Caller());
  door::DoorClearScreen();
  if (door::ShowTextFile("WELCOME", "", false) == door::TextMissing)
    rt::WriteLn("`A15:Welcome to DOORDEMO, " + Caller() + "!");

  rt::WriteLn();
  rt::Write("`A14:What is the name of your snack stand? `A15:");
  std::string stand;
  uint8_t ended = door::LineInput(stand, StandNameLength, rt::CharSet::Range(32, 255), rt::CharSet::Of("\r\x1b"), ' ');
  rt::WriteLn();
  rt::WriteLn();
  // Only Enter (13) accepts the name: text typed before Esc is dropped and gets the nameless
  // answer, as does an empty line.
  if (ended == 13 && !stand.empty()) {
    rt::WriteLn("`A11:\"" + stand + "\" -- what a fine name for a snack stand!");
    door::LogLine("Snack stand: " + stand);
  } else {
    rt::WriteLn("`A11:A snack stand without a name -- the customers will find it anyway.");
  }
  // The answer stays on the screen until the caller has read it; the news
  // then starts on a page of its own.
  rt::WriteLn();
  rt::Write("`A7:Press any key for today's news");
  // A 0 announces a special key whose second code follows. It is read here too, or it would be
  // taken as the answer to the next wait.
  if (door::DoorWaitKey() == 0) door::DoorReadKey();
  door::DoorClearScreen();

  door::ShowTextFile("NEWS", "", true);
  rt::WriteLn();
  rt::Write("`A7:Press any key to return to the BBS");
  if (door::DoorWaitKey() == 0) door::DoorReadKey();
  rt::WriteLn();
  door::LogLine("DOORDEMO left, back to the BBS");
}

}  // namespace doordemo
