/*
 * Puts a handler into the run time's end-of-program chain and paints the error report on the text
 * screen when the program ends with an error address. InstallReporter saves the current handler
 * and sets ReportRuntimeError, which clears the screen, draws the header, then the report below
 * it, and puts the saved handler back. Both halves read ReporterConfig and work out their rows
 * separately from the same title and extra line, so a change to the rows of one must be matched in
 * the other.
 */
#include "errreport/reporter.h"

#include <algorithm>

#include "errreport/plain_words.h"
#include "multitask/multitasker.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/program_end.h"

namespace errreport {

ReporterSettings ReporterConfig = DefaultReporterConfig();

namespace {

// The handler that was current when the reporter installed itself.
rt::ExitProcType previousExitProc = nullptr;
// Brings both variables of this file back to their starting values; the ones in plain_words have a
// reset of their own there.
const bool reporterReset = platform::ResetAtPowerOn("errreport/reporter", [] {
  ReporterConfig = DefaultReporterConfig();
  previousExitProc = nullptr;
});

constexpr int ScreenWidth = 80;

void UseColours(ColourPair c) {
  rt::TextColor(c.Foreground);
  rt::TextBackground(c.Background);
}

// Centred on the full screen. A text of 79 or 80 characters starts in
// column 1: column 0 would be ignored and the text land at the cursor.
void WriteCentredAt(std::string_view s, int row) {
  // The 22 characters of the banner start in column (80 - 22) / 2 = 29. Texts longer than the
  // screen give a negative number and start in column 1 as well.
  rt::GotoXY(std::max(1, (ScreenWidth - int(s.size())) / 2), row);
  rt::Write(s);
}

bool TitleShown() { return !ReportTitle().empty(); }
bool ExtraLine1Shown() { return ReporterConfig.ExtraLine1.Length() > 0; }
// One filled line is enough to show the footer; the other is then written empty and keeps its row.
bool FooterShown() { return ReporterConfig.ExtraLine2.Length() > 0 || ReporterConfig.ExtraLine3.Length() > 0; }

std::string Banner() { return "--== " + std::string(ReporterName) + " ==--"; }

std::string BracketedMessage(std::string_view message) {
  const ReporterSettings& c = ReporterConfig;
  return std::string(1, c.OpenBracket) + " " + std::string(message) + " " + std::string(1, c.CloseBracket);
}

std::string AddressLine() { return ReporterConfig.AddressLabel.str() + " " + rt::AddressText(rt::ErrorAddress); }

// The key is read as well as waited for, so that it does not stay behind in the keyboard buffer.
void WaitForAnyKey() {
  multitask::DetectMultitasker();
  while (!rt::KeyPressed()) multitask::ReleaseTimeSlice();
  rt::ReadKey();
}

// Without title and extra line the frame covers rows 1 to 9 with the banner in row 2. Each of the
// two moves everything down one row: with both, the title is in row 1, the extra line in row 2,
// the frame in rows 3 to 11 and the banner in row 4.
void HeaderBoxed(const std::string& title) {
  const ReporterSettings& c = ReporterConfig;
  int top = 1, bottom = 9;
  if (!title.empty()) top = 2;
  if (!title.empty()) {
    UseColours(c.TitleColour);
    WriteCentredAt(title, 1);
  }
  if (ExtraLine1Shown()) {
    UseColours(c.ExtraColour);
    WriteCentredAt(c.ExtraLine1.view(), top);
    ++top;
    ++bottom;
  }
  if (!title.empty()) ++bottom;
  // The frame comes before the banner because it fills its inside with blanks.
  DrawReportFrame(1, top, ScreenWidth, bottom, "");
  UseColours(c.BannerColour);
  WriteCentredAt(Banner(), top + 1);
  rt::WriteLn();
}

// Writes on from the cursor without placing anything; ReportTeletype continues where this stops,
// so nothing may move the cursor in between.
void HeaderTeletype(const std::string& title) {
  const ReporterSettings& c = ReporterConfig;
  if (!title.empty()) {
    UseColours(c.TitleColour);
    rt::Write(title);
    rt::WriteLn();
    rt::WriteLn();
  }
  if (ExtraLine1Shown()) {
    UseColours(c.ExtraColour);
    rt::Write(c.ExtraLine1.view());
    rt::WriteLn();
    rt::WriteLn();
  }
  UseColours(c.BannerColour);
  rt::WriteLn(ReporterName);
  rt::WriteLn(std::string(ReporterName.size(), char(205)));  // ═
}

// The banner lands in row 6, in row 7 with a title or an extra line, and in row 8 with both.
// ReportPlaced, starting from 8, keeps two rows below it in each case.
void HeaderCentred(const std::string& title) {
  const ReporterSettings& c = ReporterConfig;
  int top = title.empty() ? 5 : 6;
  if (!title.empty()) {
    UseColours(c.TitleColour);
    WriteCentredAt(title, 3);
  }
  if (ExtraLine1Shown()) {
    UseColours(c.ExtraColour);
    WriteCentredAt(c.ExtraLine1.view(), top);
    ++top;
  }
  UseColours(c.BannerColour);
  WriteCentredAt(Banner(), top + 1);
  rt::WriteLn();
}

// r is the row of the class line when neither title nor extra line is shown. Boxed with both, 4
// becomes 6: class in row 6, message in 8, address in 10, just above the frame's bottom in row 11,
// and the footer in 13 and 14.
void ReportPlaced(int r, std::string_view classAndNumber, std::string_view message) {
  const ReporterSettings& c = ReporterConfig;
  if (TitleShown()) ++r;
  if (ExtraLine1Shown()) ++r;
  UseColours(c.BannerColour);
  WriteCentredAt(classAndNumber, r);
  UseColours(c.MessageColour);
  WriteCentredAt(BracketedMessage(message), r + 2);
  // A fixed column, not centred: the address starts at 30 whatever the length of its label.
  rt::GotoXY(30, r + 4);
  rt::Write(AddressLine());
  if (FooterShown()) {
    UseColours(c.ExtraColour);
    WriteCentredAt(c.ExtraLine2.view(), r + 7);
    WriteCentredAt(c.ExtraLine3.view(), r + 8);
  }
}

void ReportTeletype(std::string_view classAndNumber, std::string_view message) {
  const ReporterSettings& c = ReporterConfig;
  rt::WriteLn();
  UseColours(c.BannerColour);
  rt::Write(classAndNumber);
  rt::Write(" \xFE");  // ■
  UseColours(c.MessageColour);
  rt::Write(' ');
  rt::Write(BracketedMessage(message));
  rt::WriteLn();
  rt::WriteLn();
  rt::WriteLn(AddressLine());
  if (FooterShown()) {
    rt::WriteLn();
    UseColours(c.ExtraColour);
    rt::WriteLn(std::string(ScreenWidth, '='));
    rt::WriteLn(c.ExtraLine2.view());
    rt::WriteLn(c.ExtraLine3.view());
  }
}

}  // namespace

ReporterSettings DefaultReporterConfig() {
  // The empty braces leave the program's name, version, date and extra lines empty, so title,
  // extra line and footer stay hidden until the program sets them.
  ReporterSettings s{};
  s.BannerColour = {15, 0};
  s.MessageColour = {14, 0};
  // 28 is colour 12 plus 16 for blinking.
  s.FrameColour = {28, 0};
  s.OpenBracket = '[';
  s.CloseBracket = ']';
  s.NumberPrefix = "#";
  s.ExtraColour = {15, 0};
  s.ReportLayout = LayoutBoxed;
  // The order must be that of FrameChar, by which DrawReportFrame picks them: left, right, top,
  // bottom, then the corners.
  s.FrameChars = {char(186), char(186), char(205), char(205), char(201), char(187), char(200), char(188)};
  s.ClassNames = DefaultClassNames();
  s.AddressLabel = "Adresse =";
  s.TitleColour = {10, 0};
  s.WaitForKey = false;
  s.MessageTable = DefaultMessageTable();
  return s;
}

// Each call resets the settings, even when the handler is already in place, so the program must
// assign its own after this call.
void InstallReporter() {
  ReporterConfig = DefaultReporterConfig();
  PlainFileKind = "a file";
  PlainRecordSize = 0;
  // Installed twice, the reporter would hand the chain back to itself and
  // the end of the program would never come.
  if (rt::ExitProc == ReportRuntimeError) return;
  previousExitProc = rt::ExitProc;
  rt::ExitProc = ReportRuntimeError;
}

std::string ReportTitle() {
  const ReporterSettings& c = ReporterConfig;
  std::string t;
  if (c.ProgramName.Length()) t += c.ProgramName.str();
  if (c.ProgramVersion.Length()) t += " Ver." + c.ProgramVersion.str();
  if (c.ProgramRevision.Length()) t += " / Rev." + c.ProgramRevision.str();
  bool date = c.ProgramDate.Length() > 0, time = c.ProgramTime.Length() > 0;
  if (date || time) t += " (";
  if (date) t += c.ProgramDate.str();
  if (date && time) t += " - ";
  if (time) t += c.ProgramTime.str();
  if (date || time) t += ")";
  return t;
}

void DrawReportFrame(int x1, int y1, int x2, int y2, std::string_view title) {
  const ReporterSettings& c = ReporterConfig;
  const auto& f = c.FrameChars;
  int w = x2 - x1, h = y2 - y1;
  // Negative widths become 0 here, since the cast to size_t would turn them into a huge length.
  int inner = std::max(0, w - 2);
  UseColours(c.FrameColour);
  rt::GotoXY(x1, y1);
  rt::Write(f[FrameTopLeft]);
  rt::Write(std::string(size_t(inner), f[FrameTop]));
  rt::Write(f[FrameTopRight]);
  // Rows 1 to 9 give h = 8: the top row, seven rows here and the bottom row. Each row is found
  // from where the cursor stands, so a row that wrapped at the screen's edge would push the next
  // one too far down.
  for (int i = 0; i < h - 1; ++i) {
    rt::GotoXY(x1, rt::WhereY() + 1);
    rt::Write(f[FrameLeft]);
    rt::Write(std::string(size_t(inner), ' '));
    rt::Write(f[FrameRight]);
  }
  rt::GotoXY(x1, rt::WhereY() + 1);
  rt::Write(f[FrameBottomLeft]);
  rt::Write(std::string(size_t(inner), f[FrameBottom]));
  rt::Write(f[FrameBottomRight]);
  if (!title.empty()) {
    rt::GotoXY(x1 + 2, y1);
    rt::Write(' ');
    rt::Write(title);
    rt::Write(' ');
  }
}

void DrawReportHeader() {
  std::string title = ReportTitle();
  switch (ReporterConfig.ReportLayout) {
    case LayoutTeletype: HeaderTeletype(title); break;
    case LayoutCentred: HeaderCentred(title); break;
    default: HeaderBoxed(title); break;
  }
}

// The starting rows 8 and 4 belong to HeaderCentred and HeaderBoxed, which must have drawn their
// part first.
void ShowErrorReport(std::string_view classAndNumber, std::string_view message) {
  switch (ReporterConfig.ReportLayout) {
    case LayoutTeletype: ReportTeletype(classAndNumber, message); break;
    case LayoutCentred: ReportPlaced(8, classAndNumber, message); break;
    default: ReportPlaced(4, classAndNumber, message); break;
  }
  if (ReporterConfig.WaitForKey) WaitForAnyKey();
}

void ReportRuntimeError() {
  if (rt::ErrorAddress != 0) {
    ReporterSettings& c = ReporterConfig;
    // The value is corrected in the settings themselves, so header and report see the same layout:
    // 0 or 4 becomes 1.
    if (c.ReportLayout < LayoutBoxed || c.ReportLayout > LayoutCentred) c.ReportLayout = LayoutBoxed;
    // The program may have ended inside a dialog's window.
    rt::Window(1, 1, ScreenWidth, 25);
    rt::TextColor(15);
    rt::TextBackground(0);
    rt::ClrScr();
    DrawReportHeader();
    ErrorDescription d = Lookup(c.ClassNames, c.MessageTable, rt::ErrorNumber);
    std::string classAndNumber = d.ClassName + " " + c.NumberPrefix.str() + std::to_string(rt::ErrorNumber);
    // The same in words a Linux user looks for, below the report's screen;
    // given before the report waits for its key, so that a signal that
    // ends the wait still leaves it.
    rt::SayAfterEnd(PlainReportLine());
    ShowErrorReport(classAndNumber, d.Text);
    // Leaves the cursor clear of the report: boxed without title, extra line and footer, the
    // address is in row 8 and the cursor goes to row 12, below the frame's end in row 9.
    rt::GotoXY(1, rt::WhereY() + 4);
    rt::NormVideo();
    // The report said it all: the run time adds no message of its own, and
    // ErrorNumber stays the exit code.
    rt::ErrorAddress = 0;
  }
  // Done without an error too, so that the chain goes on to the earlier handler, which is put back
  // here but not called.
  rt::ExitProc = previousExitProc;
}

}  // namespace errreport
