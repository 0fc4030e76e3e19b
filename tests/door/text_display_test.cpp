// Display files for the caller: the variant the terminal takes, the
// "more" prompt and the stop keys.
#include "door/text_display.h"

#include <gtest/gtest.h>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/language.h"
#include "door/remote_io.h"
#include "runtime/console.h"
#include "tests/door/language_file.h"
#include "tests/door/remote_fixture.h"

namespace {

using doortest::DropFileBuilder;
using doortest::RemoteDoor;

std::string Lines(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

class TextDisplay : public RemoteDoor {
 protected:
  void SetUp() override {
    RemoteDoor::SetUp();
    // A screen of 5 lines: 4 lines of text, then the prompt.
    WriteDropFile(DropFileBuilder().Word(door::drop::ScreenLength, 5));
    StartDoor();
  }
  void File(const std::string& name, const std::string& text) { testsupport::WriteHostFile(dir.hostFile(name), text); }
  // What the caller got, once the door's output is out.
  std::string Seen() {
    rt::Write("|");
    EXPECT_TRUE(CallerGets("|"));
    return caller.Data();
  }
  static std::size_t At(const std::string& seen, const std::string& what) { return seen.find(what); }
};

TEST_F(TextDisplay, TheVariantFollowsTheCallersTerminal) {
  File("MENU.ANS", "ansi menu");
  File("MENU.ASC", "plain menu");
  File("MENU.AVT", "avatar menu");
  File("ONLY.RDU", "rdu menu");
  File("ONLY.ANS", "ansi only");
  struct {
    const char* name;
    bool ansi, avatar;
    const char* shown;
  } cases[] = {
      // clang-format off
      {"MENU", true, false, "ansi menu"},
      {"MENU", false, true, "avatar menu"},
      {"MENU", true, true, "avatar menu"},
      {"MENU", false, false, "plain menu"},
      {"ONLY", true, false, "rdu menu"},  // .RDU first for a terminal that takes it
      {"MENU.ASC", true, false, "plain menu"},  // a name with an extension as it is
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.ansi ? " ansi" : "") + (c.avatar ? " avatar" : ""));
    door::AnsiMode = c.ansi;
    door::AvatarMode = c.avatar;
    caller.ClearReceived();
    EXPECT_EQ(door::ShowTextFile(c.name, "", false), door::TextShown);
    EXPECT_NE(At(Seen(), c.shown), std::string::npos);
  }
  // A plain caller gets no .RDU file: without an .ASC there is nothing.
  door::AnsiMode = door::AvatarMode = false;
  EXPECT_EQ(door::ShowTextFile("ONLY", "", false), door::TextMissing);
  EXPECT_EQ(door::ShowTextFile("NOWHERE", "", false), door::TextMissing);
}

TEST_F(TextDisplay, TheMorePromptAnsweredYesThenNo) {
  File("NEWS.ASC", Lines(1, 12));
  caller.SendText("yN");
  EXPECT_EQ(door::ShowTextFile("NEWS", "", true), door::TextDeclined);
  std::string seen = Seen();
  std::size_t firstPrompt = At(seen, "Continue? [Yes/no/=]");
  ASSERT_NE(firstPrompt, std::string::npos);
  EXPECT_LT(At(seen, "line 4"), firstPrompt);
  EXPECT_GT(At(seen, "line 5"), firstPrompt);
  EXPECT_NE(At(seen, "line 8"), std::string::npos);
  EXPECT_EQ(At(seen, "line 9"), std::string::npos);
  // The prompt is taken away again, one backspace, space, backspace per
  // character of it.
  std::string erase;
  for (int i = 0; i < 20; ++i) erase += "\b \b";
  EXPECT_NE(At(seen, erase + "line 5"), std::string::npos);
  EXPECT_FALSE(door::InTextDisplay);
}

TEST_F(TextDisplay, EnterContinuesAndNonStopShowsTheRest) {
  File("NEWS.ASC", Lines(1, 30));
  caller.SendText("\r=");
  EXPECT_EQ(door::ShowTextFile("NEWS", "", true), door::TextShown);
  std::string seen = Seen();
  EXPECT_NE(At(seen, "line 30"), std::string::npos);
  // Two prompts: after line 4 and after line 8, none after that.
  std::size_t second = seen.find("Continue?", At(seen, "line 5"));
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(seen.find("Continue?", second + 1), std::string::npos);
}

TEST_F(TextDisplay, AFormFeedStartsTheCountAfresh) {
  File("NEWS.ASC", Lines(1, 3) + "\f" + Lines(4, 12));
  caller.SendText("n");
  EXPECT_EQ(door::ShowTextFile("NEWS", "", true), door::TextDeclined);
  std::string seen = Seen();
  std::size_t prompt = At(seen, "Continue?");
  EXPECT_LT(At(seen, "line 8"), prompt);
  EXPECT_EQ(At(seen, "line 9"), std::string::npos);
}

TEST_F(TextDisplay, AStopKeyEndsTheDisplayAndIsTheResult) {
  File("LONG.ASC", Lines(1, 5000));
  caller.SendText("xs");
  EXPECT_EQ(door::ShowTextFile("LONG", "sS", false), 's');
  EXPECT_EQ(At(Seen(), "line 5000"), std::string::npos);
  EXPECT_EQ(door::StopKeys, "");
  EXPECT_FALSE(door::InTextDisplay);
}

TEST_F(TextDisplay, ANestedDisplayLeavesTheStopKeysToTheOuterOne) {
  File("INNER.ASC", "inner");
  door::InTextDisplay = true;
  door::StopKeys = "q";
  EXPECT_EQ(door::ShowTextFile("INNER", "", false), door::TextShown);
  EXPECT_EQ(door::StopKeys, "q");
  EXPECT_TRUE(door::InTextDisplay);
}

TEST_F(TextDisplay, TheLanguageFilesPromptKeysAreTheOnesAsked) {
  // A prompt of other letters: J(a), N(ein), "=".
  File("NEWS.ASC", Lines(1, 12));
  caller.SendText("yj=");  // y is no answer here
  std::string lang = doortest::LanguageFile({{68, {0, "JN= Weiter? [Ja/nein/=]"}}});
  File("PROMPT.RAL", lang);
  door::LanguageFileName = dir.dosFile("PROMPT.RAL");
  door::OpenLanguageFile();
  EXPECT_EQ(door::ShowTextFile("NEWS", "", true), door::TextShown);
  std::string seen = Seen();
  EXPECT_NE(At(seen, "Weiter? [Ja/nein/=]"), std::string::npos);
  EXPECT_NE(At(seen, "line 12"), std::string::npos);
}

}  // namespace
