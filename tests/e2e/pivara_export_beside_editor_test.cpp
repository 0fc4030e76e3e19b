// --export beside a running PIVARA, both real processes: the export is
// held in the middle of its reading (nobody reads its output), and the
// editor meanwhile steps through the file and marks a record without a
// report. The export then ends saying that its text, on a pipe, is not one
// state of the file; read again with no editor writing, it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

// PIVARA --export in the scratch directory, its output and its errors
// into pipes of the test's own.
struct Export {
  pid_t pid = -1;
  int out = -1, err = -1;

  Export(const std::string& workDir, const std::string& eventFile) {
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(outPipe[1], STDOUT_FILENO);
      ::dup2(errPipe[1], STDERR_FILENO);
      if (::chdir(workDir.c_str()) == 0)
        ::execl(PIVARA_BINARY, "PIVARA", "--export", eventFile.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    out = outPipe[0];
    err = errPipe[0];
  }
  ~Export() {
    if (pid > 0) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
    ::close(out);
    ::close(err);
  }
  // True once the output pipe is full: the export waits in a write, in the
  // middle of its reading.
  bool Stalled() const {
    const int room = ::fcntl(out, F_GETPIPE_SZ);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int held = 0; std::chrono::steady_clock::now() < deadline; ::poll(nullptr, 0, 5))
      if (::ioctl(out, FIONREAD, &held) == 0 && held >= room) return true;
    return false;
  }
  static std::string ReadAll(int fd) {
    std::string bytes;
    char block[65536];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0;)
      if (n > 0) bytes.append(block, std::size_t(n));
      else if (errno != EINTR) break;
    return bytes;
  }
  // The exit code once all of the output is read.
  int End(std::string& text, std::string& errors) {
    text = ReadAll(out);
    errors = ReadAll(err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

class PivaraExportBesideEditor : public PivaraSession {};

TEST_F(PivaraExportBesideEditor, TheEditorGoesOnAndTheExportSaysWhenItsTextIsNoStateOfTheFile) {
  // Text of some 700 KB, far more than a pipe and the export's own piece
  // hold, so that the export waits with most of the file still to read.
  std::string records;
  for (int i = 1; i <= 3000; ++i) records += RecordBytes({"Ereignis " + std::to_string(i), "zweite Zeile"});
  Write("EVENTS.DAT", records);
  ASSERT_TRUE(StartPivara({"events.dat"})) << term->Snapshot().Dump();
  ASSERT_TRUE(Shows("1/3000 (AKTIV)")) << term->Snapshot().Dump();

  Export reader(dir.string(), "events.dat");
  ASSERT_GT(reader.pid, 0);
  ASSERT_TRUE(reader.Stalled());

  term->Send("+");
  ASSERT_TRUE(Shows("2/3000 (AKTIV)")) << term->Snapshot().Dump();
  term->SendKey("Alt-M");
  ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.Text(16, 4, 10) == "{MARKIERT}"; }))
      << term->Snapshot().Dump();
  EXPECT_FALSE(term->Snapshot().Contains("Fatal-Error")) << term->Snapshot().Dump();

  std::string text, errors;
  EXPECT_EQ(reader.End(text, errors), 1);
  EXPECT_EQ(errors,
            "PIVARA: events.dat: another program wrote to the file while it was read, so the text is not "
            "one state of it; export it again\n");
  EXPECT_EQ(text.substr(0, 39), "# PIVARA event file: 3000 events, one [");

  // With the editor only looking, the text is the file as it is now.
  Export again(dir.string(), "events.dat");
  ASSERT_GT(again.pid, 0);
  ASSERT_TRUE(again.Stalled());
  term->Send("+");
  ASSERT_TRUE(Shows("3/3000 (AKTIV)")) << term->Snapshot().Dump();
  EXPECT_EQ(again.End(text, errors), 0) << errors;
  EXPECT_EQ(errors, "");
  const std::size_t second = text.find("\n[[event]]\n", text.find("\n[[event]]\n") + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string marked = "\n[[event]]\nactive = true\nmarked = true\n";
  EXPECT_EQ(text.substr(second, marked.size()), marked);
  Quit();
  EXPECT_EQ(Read("EVENTS.DAT")[kRecord + 779], 1);
}

}  // namespace
}  // namespace e2e
