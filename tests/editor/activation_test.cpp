/*
 * Checks that a record which changes nothing is switched off in the event file, with a notice that
 * one key dismisses. NoEffect gives the base record, and the cases after the first alter one field
 * each to find where "no effect" ends. Keys come from a script, so a test can count how many were
 * read, or leave the script empty to stop the code while the notice still stands on the screen.
 */
#include "editor/activation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/console.h"
#include "tests/editor/dialog_fixture.h"

namespace editortest {
namespace {

using editor::EventRecord;
using platform::host::AttrAt;

// No effect, active, and bytes elsewhere that must survive the check.
EventRecord NoEffect() {
  EventRecord r = Record({"Ohne Wirkung"}, 1);
  r.SpareByte = 9;
  r.Reserved[0] = 1;
  r.Reserved[198] = 2;
  r.Marked = 1;
  r.SpareText[4] = "Rest";
  return r;
}

using Activation = DialogTest;

TEST_F(Activation, ARecordWithoutEffectIsSwitchedOffWithANotice) {
  struct Case {
    const char* name;
    EventRecord record;
    bool switchedOff;
  } cases[] = {
      // clang-format off
      {"no effect, active", NoEffect(), true},
      {"no effect, already inactive", With(NoEffect(), [](EventRecord& r) { r.Active = 0; }), true},
      {"any non-zero Active", With(NoEffect(), [](EventRecord& r) { r.Active = 7; }), true},
      {"a direction alone is no effect", With(NoEffect(), [](EventRecord& r) { r.Direction = 2; }), true},
      {"an amount with exponent byte 0 is zero",
       With(NoEffect(), [](EventRecord& r) { r.Amount = rt::Real48{{0, 1, 2, 3, 4, 5}}; }), true},
      {"an advertising item", With(NoEffect(), [](EventRecord& r) { r.AffectsAdvert = 1; }), false},
      {"an extra item", With(NoEffect(), [](EventRecord& r) { r.AffectsExtra = 1; }), false},
      {"AffectsAdvert 2", With(NoEffect(), [](EventRecord& r) { r.AffectsAdvert = 2; }), false},
      {"an amount of one half",
       With(NoEffect(), [](EventRecord& r) { r.Amount = rt::Real48::FromDouble(0.5); }), false},
      {"an article", With(NoEffect(), [](EventRecord& r) { r.Article = 4; }), false},
      {"a negative amount", With(NoEffect(), [](EventRecord& r) { r.Amount = rt::Real48::FromDouble(-3); }), false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.record);
    std::string screenBefore = ScreenBytes();
    platform::host::ScriptKey(' ', 57);
    platform::host::ScriptKey('x', 45);  // stays unread
    editor::CheckActivation(1);

    EventRecord want = c.record;
    // The rest of the copy stays as it was, so the comparison also covers the filler bytes set in
    // NoEffect.
    if (c.switchedOff) want.Active = 0;
    EXPECT_EQ(EventFileBytes(), FileWith(want));
    // An unread key may be in the script or already in the keyboard buffer, so both are added: of
    // two keys, one is left after a notice and two without.
    EXPECT_EQ(platform::host::ScriptRemaining() + size_t(platform::KeysBuffered()), c.switchedOff ? 1u : 2u)
        << "the notice waits for one key";
    EXPECT_EQ(ScreenBytes(), screenBefore) << "the notice leaves the screen as it found it";
  }
}

TEST_F(Activation, TheNoticeInItsWindow) {
  Start(NoEffect());
  // No key is scripted, so the wait for one throws and leaves the window standing for the checks
  // below.
  EXPECT_THROW(editor::CheckActivation(1), platform::host::ScriptExhausted);
  EXPECT_EQ(Text(17, 7, 46), "╔═ Hinweis " + Repeat("═", 34) + "╗");
  EXPECT_EQ(Text(17, 12, 46), "╚" + Repeat("═", 44) + "╝");
  std::string first = "Datensatz wurde auf <NICHT AKTIV> gesetzt!";
  std::string second = "Es sind keine Flags vorhanden!";
  EXPECT_EQ(Text(19, 9, int(first.size())), first);
  EXPECT_EQ(Text(25, 10, int(second.size())), second);
  EXPECT_EQ(AttrAt(19, 9), 0x1F);
  EXPECT_EQ(AttrAt(25, 10), 0x1F);
  EXPECT_EQ(AttrAt(17, 7), 0x1E);
  // With records of 1085 bytes this is byte 579 of the second record. The code never got past its
  // wait for a key, so the zero was in the file by then.
  EXPECT_EQ(EventFileBytes()[1085 + 579], 0) << "written before the notice";
}

TEST_F(Activation, AnExtendedKeyDismissesTheNoticeWithItsFirstCode) {
  Start(NoEffect());
  // The up arrow arrives as two codes, 0 and then 72; the notice takes only the 0.
  Script({KeyUp});
  editor::CheckActivation(1);
  ASSERT_TRUE(rt::KeyPressed()) << "the second code is left for the next read";
  EXPECT_EQ(rt::ReadKey(), 72);
}

}  // namespace
}  // namespace editortest
