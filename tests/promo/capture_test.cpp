// The program itself in capture mode, and the capture request it reads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/bios/keyboard.h"
#include "platform/hardware/vga.h"
#include "promo/capture_mode.h"
#include "promo/intro.h"
#include "tests/promo/png_file.h"
#include "tests/support/support.h"

namespace {

struct ProgramRun {
  // Stays -1 when the run did not end by an exit of its own; real exit codes lie between 0 and
  // 255, so the two cannot be mixed up.
  int exitCode = -1;
  std::string out, err;
};

// Runs promo with the given environment settings and no display.
ProgramRun RunPromo(const std::string& settings, const testsupport::TempDir& dir) {
  std::string outFile = dir.hostFile("stdout"), errFile = dir.hostFile("stderr");
  // The shell splits this line, so settings may hold several NAME=value words, and '' in it
  // reaches the program as an empty value. Output goes to files and input comes from /dev/null,
  // which leaves no standard stream on a terminal.
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + settings + " " PROMO_BINARY " >" + outFile + " 2>" +
                        errFile + " </dev/null";
  int status = std::system(command.c_str());
  ProgramRun r;
  // std::system returns a wait status, not the exit code, so it has to be unpacked first.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = testsupport::ReadHostFile(outFile);
  r.err = testsupport::ReadHostFile(errFile);
  return r;
}

// The path goes in without quotes, so it must be free of blanks and shell characters.
std::string Capture(const testsupport::TempDir& dir, const std::string& name, const std::string& frames) {
  return "PROMO_CAPTURE=" + dir.hostFile(name) + " PROMO_FRAMES=" + frames;
}

TEST(CaptureMode, PictureIsExactlyTheFrameRunInProcess) {
  testsupport::TempDir dir;
  // 0 takes the picture as the start-up leaves it, before the first frame.
  for (int frames : {0, 1, 2, 97, 640}) {
    SCOPED_TRACE(frames);
    ProgramRun run = RunPromo(Capture(dir, "f.png", std::to_string(frames)), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, promo::ContactBlock());
    EXPECT_EQ(run.err, "");
    promo_test::PngFile png = promo_test::ReadPng(dir.hostFile("f.png"));
    ASSERT_EQ(png.error, "");
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 200);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, 3);

    // The intro keeps its state in globals, so each count needs a new machine and a new start;
    // otherwise the frames of the round before would be added. The two pictures can agree because
    // the start-up uses a fixed seed.
    testsupport::FreshMachine();
    platform::SetRetracePacing(false);
    promo::StartUp();
    promo::RunFrames(uint64_t(frames));
    // The size has to be right before the comparison below, which reads as many bytes from
    // GraphicsMemory as the file has pixels.
    ASSERT_EQ(png.pixels.size(), size_t(platform::GraphicsMemorySize));
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), platform::GraphicsMemory));
    EXPECT_EQ(png.palette, promo_test::DacAsPalette());
  }
}

TEST(CaptureMode, TwoRunsGiveTheSameFile) {
  testsupport::TempDir dir;
  ASSERT_EQ(RunPromo(Capture(dir, "a.png", "300"), dir).exitCode, 0);
  ASSERT_EQ(RunPromo(Capture(dir, "b.png", "300"), dir).exitCode, 0);
  std::string a = testsupport::ReadHostFile(dir.hostFile("a.png"));
  // Without this, two empty files would count as equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, testsupport::ReadHostFile(dir.hostFile("b.png")));
  // One frame more must change the file; a capture that ignored PROMO_FRAMES would pass the
  // comparison above.
  ASSERT_EQ(RunPromo(Capture(dir, "c.png", "301"), dir).exitCode, 0);
  EXPECT_NE(a, testsupport::ReadHostFile(dir.hostFile("c.png"))) << "the picture moves on";
}

TEST(CaptureMode, BadRequestsEndWithAMessageAndNoFile) {
  testsupport::TempDir dir;
  // clang-format off
  struct Case { std::string settings; int exitCode; } cases[] = {
      {"PROMO_CAPTURE=" + dir.hostFile("x.png"), 2},
      {Capture(dir, "x.png", "ten"), 2},
      {Capture(dir, "x.png", "-1"), 2},
      {Capture(dir, "x.png", "''"), 2},
      {Capture(dir, "missing/x.png", "1"), 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    ProgramRun run = RunPromo(c.settings, dir);
    // Code 2 answers a request that cannot be understood, code 1 a well-formed one whose file
    // cannot be written, here because its directory is missing.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.settings;
    EXPECT_NE(run.err.find("promo: "), std::string::npos) << c.settings;
    EXPECT_EQ(run.out, "") << c.settings;
    EXPECT_FALSE(std::filesystem::exists(dir.hostFile("x.png"))) << c.settings;
  }
}

TEST(CaptureMode, WithoutDisplayOrTerminalItSaysSo) {
  testsupport::TempDir dir;
  // No capture is asked for, so the program looks for somewhere to show the picture and finds
  // neither place.
  ProgramRun run = RunPromo("", dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no display and no terminal"), std::string::npos) << run.err;
}

TEST(CaptureRequest, ReadsFileAndFrameCount) {
  // clang-format off
  struct Case { const char* file; const char* frames; bool active; uint64_t want; bool error; } cases[] = {
      {nullptr, nullptr, false, 0, false},
      {nullptr, "5", false, 0, false},
      {"a.png", "0", true, 0, false},
      {"a.png", "70", true, 70, false},
      {"a.png", "18446744073709551615", true, UINT64_MAX, false},
      {"a.png", "18446744073709551616", true, 0, true},
      {"a.png", nullptr, true, 0, true},
      {"a.png", "", true, 0, true},
      {"a.png", " 5", true, 0, true},
      {"a.png", "5 ", true, 0, true},
      {"a.png", "+5", true, 0, true},
      {"a.png", "0x10", true, 0, true},
      {"", "5", true, 0, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The file setting alone decides whether a capture is active: frames without a file are
    // ignored, while an empty file name is active and an error. The largest count is 2^64 - 1; one
    // more must be refused, not wrapped to 0.
    promo::CaptureRequest r = promo::ParseCapture(c.file, c.frames);
    std::string label = std::string(c.file ? c.file : "(unset)") + " / " + (c.frames ? c.frames : "(unset)");
    EXPECT_EQ(r.active, c.active) << label;
    EXPECT_EQ(!r.error.empty(), c.error) << label;
    // Frames and file are compared just for good requests. In the inactive rows c.file is null,
    // which must not be compared with a string.
    if (!c.error && c.active) {
      EXPECT_EQ(r.frames, c.want) << label;
      EXPECT_EQ(r.file, c.file) << label;
    }
  }
}

}  // namespace
