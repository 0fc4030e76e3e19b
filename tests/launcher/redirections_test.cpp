/*
 * Checks how redirections are cut out of a command line and their file names put on the heap. The
 * parser gets the position of the first < or > and edits the line in place; the names then belong
 * to the caller until FreeRedirections returns them. Free memory is compared before and after, on
 * success and on failure.
 */
#include "launcher/redirections.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/heap.h"
#include "tests/support/support.h"

namespace {

using launcher::ParseRedirections;
using launcher::RedirectionName;
using launcher::Redirections;

class Redirection : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
};

TEST_F(Redirection, EachFormGoesToItsHandleAndLeavesTheRestOfTheLine) {
  // Only the redirection and its name are cut, so the blanks before < and > in the SORT line both
  // stay. Appending is kept as a leading > in the name.
  struct Case {
    std::string line;
    std::string rest, in, out, err;
  } cases[] = {
      {"/C SORT <IN.TXT >OUT.TXT", "/C SORT  ", "IN.TXT", "OUT.TXT", ""},
      {"/C DIR >> LOG.TXT", "/C DIR ", "", ">LOG.TXT", ""},
      {"/C MAKE >&ERR.TXT x", "/C MAKE  x", "", "", "ERR.TXT"},
      {"/C MAKE >&>ERR.TXT", "/C MAKE ", "", "", ">ERR.TXT"},
      {"/C A<B.TXT>C.TXT;rest", "/C A;rest", "B.TXT", "C.TXT", ""},
      {"/C TYPE <\tC:\\DIR\\IN.TXT", "/C TYPE ", "C:\\DIR\\IN.TXT", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string p = c.line;
    Redirections names;
    uint32_t free = rt::MemAvail();
    ASSERT_TRUE(ParseRedirections(p, p.find_first_of("<>"), names));
    EXPECT_EQ(p, c.rest);
    EXPECT_EQ(RedirectionName(names.InName), c.in);
    EXPECT_EQ(RedirectionName(names.OutName), c.out);
    EXPECT_EQ(RedirectionName(names.ErrName), c.err);
    // On the heap, as DOS names: a zero byte behind the text.
    if (!names.OutName.IsNull()) { EXPECT_EQ(rt::HeapBytes(names.OutName)[1 + c.out.size()], 0); }
    launcher::FreeRedirections(names);
    EXPECT_TRUE(names.InName.IsNull() && names.OutName.IsNull() && names.ErrName.IsNull());
    EXPECT_EQ(rt::MemAvail(), free) << "every name given back";
  }
}

TEST_F(Redirection, FaultyRedirectionsFail) {
  // A missing name, an empty one before the semicolon, and a handle redirected twice.
  for (std::string line : {"/C DIR >", "/C DIR > ;x", "/C DIR >A.TXT >B.TXT", "/C SORT <A <B", "/C X >&E >&F"}) {
    SCOPED_TRACE(line);
    Redirections names;
    uint32_t free = rt::MemAvail();
    EXPECT_FALSE(ParseRedirections(line, line.find_first_of("<>"), names));
    // Needed after a failure too, since a first name may already be stored.
    launcher::FreeRedirections(names);
    EXPECT_EQ(rt::MemAvail(), free);
  }
}

TEST_F(Redirection, NoHeapForANameIsAFailure) {
  // Take the heap until less than a name's copy is left.
  while (rt::MaxAvail() >= 16) rt::GetMem(rt::MaxAvail() > 65528 ? 65528 : rt::MaxAvail());
  // The name has 15 characters, 17 bytes with the byte before it and the zero behind, while every
  // free block is under 16.
  std::string line = "/C DIR >A_LONG_NAME.TXT";
  Redirections names;
  EXPECT_FALSE(ParseRedirections(line, line.find('>'), names));
  EXPECT_TRUE(names.OutName.IsNull());
}

}  // namespace
