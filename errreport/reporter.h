// The run-time error report: when the program ends by a run-time error it
// shows a German report (class, number, text, address and the program's
// identification) instead of the run time's one-line message, and the
// program ends with the error number as exit code.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "errreport/messages.h"
#include "runtime/text.h"

namespace errreport {

constexpr std::string_view ReporterName = "KALMIRA 1.00";

// Colours as SetColours takes them: a foreground above 15 blinks, only the
// low three bits of the background count.
struct ColourPair {
  uint8_t Foreground;
  uint8_t Background;
};

// The report's layouts; any other value is drawn as boxed.
constexpr uint8_t LayoutBoxed = 1;
constexpr uint8_t LayoutTeletype = 2;
constexpr uint8_t LayoutCentred = 3;

// Positions in FrameChars.
enum FrameChar : uint8_t {
  // clang-format off
  FrameLeft, FrameRight, FrameTop, FrameBottom, FrameTopLeft, FrameTopRight, FrameBottomLeft, FrameBottomRight
};
// clang-format on

// The settings of the report, plain data the program assigns at start-up.
struct ReporterSettings {
  ColourPair BannerColour;         // class-and-number line and banner
  ColourPair MessageColour;        // message line and address line
  ColourPair FrameColour;          // the boxed layout's frame and its inside
  rt::ShortString<80> ExtraLine1;  // above the frame
  rt::ShortString<80> ExtraLine2;  // first footer line
  rt::ShortString<80> ExtraLine3;  // second footer line
  char OpenBracket;
  char CloseBracket;
  rt::ShortString<3> NumberPrefix;
  ColourPair ExtraColour;  // the extra lines and the teletype footer rule
  uint8_t ReportLayout;
  std::array<char, 8> FrameChars;  // indexed by FrameChar
  ClassNameTable ClassNames;
  rt::ShortString<25> AddressLabel;
  rt::ShortString<25> ProgramName;
  rt::ShortString<7> ProgramVersion;
  rt::ShortString<7> ProgramRevision;
  rt::ShortString<10> ProgramDate;
  rt::ShortString<11> ProgramTime;
  ColourPair TitleColour;
  bool WaitForKey;
  MessageTableType MessageTable;
};

ReporterSettings DefaultReporterConfig();
extern ReporterSettings ReporterConfig;

// Start-up: the settings back to their defaults, and ReportRuntimeError in
// the end-of-program chain in place of the handler installed so far.
void InstallReporter();

// The end-of-program handler: the report when the program ends with an
// error address, nothing otherwise; then the handler installed before.
void ReportRuntimeError();

// The two halves of the report.
void DrawReportHeader();
void ShowErrorReport(std::string_view classAndNumber, std::string_view message);

// The title line: name, version, revision, date and time as far as set.
std::string ReportTitle();
// The frame of the boxed layout over columns x1..x2-1 and rows y1..y2, in
// the frame colour; a title goes from column x1 + 2 of the top row.
void DrawReportFrame(int x1, int y1, int x2, int y2, std::string_view title);

}  // namespace errreport
