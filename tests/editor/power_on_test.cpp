// Every library above the run time starts its modules afresh at a power-on
// of the machine, as a program's variables start afresh when it is run
// again: what one run in this process left is gone for the next.
#include <gtest/gtest.h>

#include <string>

#include "editor/event_file.h"
#include "editor/main_loop.h"
#include "errreport/plain_words.h"
#include "errreport/reporter.h"
#include "launcher/run_command.h"
#include "multitask/multitasker.h"
#include "platform/machine.h"
#include "strutil/strutil.h"
#include "tests/support/support.h"

namespace {

TEST(LibrariesPowerOn, EveryModuleIsBackAtItsStart) {
  testsupport::FreshMachine();
  const bool waitForKey = errreport::ReporterConfig.WaitForKey;
  const std::string kind = errreport::PlainFileKind;

  strutil::VideoSegment = 0xB000;
  strutil::DesqviewPresent = true;
  strutil::DesqviewVersion = 0x023C;
  multitask::MultitaskerKind = multitask::KindDesqview;
  errreport::ReporterConfig.WaitForKey = !waitForKey;
  errreport::PlainFileKind = "the event file";
  errreport::PlainRecordSize = 1085;
  launcher::LauncherResult = 8;
  launcher::ComSpec = "C:\\DOS\\COMMAND.COM";
  launcher::ComSpecArgs = "/E:512";
  editor::CurrentRecord = 42;
  editor::QuitRequested = true;
  editor::LastSearchText = "Wurst";
  editor::RecordBuffer.Active = 1;

  platform::PowerOn();

  EXPECT_EQ(strutil::VideoSegment, 0xB800);
  EXPECT_FALSE(strutil::DesqviewPresent);
  EXPECT_EQ(strutil::DesqviewVersion, 0);
  EXPECT_EQ(multitask::MultitaskerKind, multitask::KindPlainDos);
  EXPECT_EQ(errreport::ReporterConfig.WaitForKey, waitForKey);
  EXPECT_EQ(errreport::PlainFileKind, kind);
  EXPECT_EQ(errreport::PlainRecordSize, 0);
  EXPECT_EQ(launcher::LauncherResult, 0);
  EXPECT_EQ(launcher::ComSpec, "");
  EXPECT_EQ(launcher::ComSpecArgs, "");
  EXPECT_EQ(editor::CurrentRecord, 0);
  EXPECT_FALSE(editor::QuitRequested);
  EXPECT_EQ(editor::LastSearchText, "");
  EXPECT_EQ(editor::RecordBuffer.Active, 0);
}

}  // namespace
