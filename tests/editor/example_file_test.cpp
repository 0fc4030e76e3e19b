// The sample event file that `make run` starts on, read the way the editor
// reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "editor/event_file.h"
#include "editor/item_names.h"
#include "tests/support/support.h"

namespace {

using editor::EventRecord;

// The kind of event a record holds, by the shapes the edit form writes.
enum Kind { Article, Cash, Advert, Extra, NoEffect, Other };

Kind KindOf(const EventRecord& r) {
  double amount = r.Amount.ToDouble();
  bool upOrDown = r.Direction == editor::DirectionDown || r.Direction == editor::DirectionUp;
  if (r.Article >= 1 && r.Article <= 12 && upOrDown && !r.AffectsAdvert && !r.AffectsExtra) return Article;
  if (r.Article == 0 && !r.AffectsAdvert && !r.AffectsExtra) {
    if (amount == 0) return NoEffect;
    if (upOrDown) return Cash;
  }
  if (r.Article == 0 && r.Direction == 0 && r.AffectsAdvert == 1 && !r.AffectsExtra &&
      !editor::AdvertName(int(amount)).empty())
    return Advert;
  if (r.Article == 0 && r.Direction == 0 && !r.AffectsAdvert && r.AffectsExtra == 1 &&
      !editor::ExtraName(int(amount)).empty())
    return Extra;
  return Other;
}

TEST(ExampleFile, HoldsADozenPlausibleEventsOfEveryKind) {
  std::string bytes = testsupport::ReadHostFile(EXAMPLE_EVENT_FILE);
  ASSERT_EQ(bytes.size() % sizeof(EventRecord), 0u) << "whole records only";
  std::size_t count = bytes.size() / sizeof(EventRecord);
  EXPECT_GE(count, 10u);
  EXPECT_LE(count, 16u);

  std::set<Kind> kinds;
  int marked = 0, inactive = 0, umlauts = 0;
  bool wholeStock = false;
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i + 1);
    EventRecord r;
    std::memcpy(&r, bytes.data() + i * sizeof r, sizeof r);
    Kind kind = KindOf(r);
    EXPECT_NE(kind, Other);
    kinds.insert(kind);
    marked += r.Marked == 1;
    inactive += r.Active == 0;
    EXPECT_TRUE(r.Active == 0 || r.Active == 1);
    EXPECT_EQ(r.Active == 0, kind == NoEffect) << "only the event without effect is inactive";
    EXPECT_LE(r.EventText[0].len, 70);
    EXPECT_GT(r.EventText[0].len, 0) << "every event says something";
    for (const auto& line : r.EventText) {
      EXPECT_LE(line.len, 70);
      for (unsigned char c : line.view()) umlauts += c == 0x84 || c == 0x94 || c == 0x81 || c == 0xE1 || c == 0x9A;
    }
    for (const auto& spare : r.SpareText) EXPECT_EQ(spare.len, 0);
    if (kind == Article && r.Amount.ToDouble() == editor::AllOfTheStock) {
      wholeStock = true;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Amount.bytes), 6),
                std::string("\x91\x00\x00\x80\x4F\x43", 6));
    }
  }
  EXPECT_EQ(kinds, (std::set<Kind>{Article, Cash, Advert, Extra, NoEffect}));
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(inactive, 1);
  EXPECT_GT(umlauts, 0) << "German texts in code page 437";
  EXPECT_TRUE(wholeStock);
}

}  // namespace
