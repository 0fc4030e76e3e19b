// PIVARA under what a terminal and a desktop do to a program: the window
// resized while a dialog waits, the terminal closed, SIGTERM, SIGINT,
// SIGHUP, and SIGTSTP with SIGCONT, at a dialog and in the middle of the
// rebuild of a deletion. Afterwards the event file is whole (the old one or
// the new one), the terminal has the modes it had before the program
// started, and the exit code is 128 + the signal's number.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/job_shell.h"
#include "tests/e2e/pivara_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Enough records that the rebuild of a deletion takes a while.
constexpr int kMany = 40000;

const std::string& ManyRecords() {
  static const std::string bytes = [] {
    std::string out;
    out.reserve(kRecord * kMany);
    for (int i = 1; i <= kMany; ++i) out += RecordBytes({"Ereignis " + std::to_string(i), "zweite Zeile"});
    return out;
  }();
  return bytes;
}
// Deleting record 1 leaves every other.
std::string WithoutTheFirst(const std::string& bytes) { return bytes.substr(kRecord); }

bool MainScreen(const Screen& s) { return s.Row(25).find("Löschen") != std::string::npos; }

class Signals : public PivaraSession {
 protected:
  // PIVARA on EV.DAT as the job of a shell, which tells afterwards whether
  // the terminal's modes are the ones it had before.
  bool StartAsJob(const std::string& records) {
    Write("EV.DAT", records);
    Options options;
    options.jobControl = true;
    return Launch({"EV.DAT"}, options) && term->WaitFor(MainScreen);
  }
  static std::string Ended(int code) { return std::string(kEnded) + " " + std::to_string(code) + "] " + kModesKept; }
  // Del, then J: waits until the rebuild file has its first bytes, so that
  // what comes next meets the copying (unless it is over by then).
  void DeleteAndWaitForTheRebuild() {
    term->SendKey("Del");
    ASSERT_TRUE(Shows("Diesen Datensatz wirklich löschen")) << term->Snapshot().Dump();
    term->Send("j");
    const fs::path rebuild = dir / "PIVARA.TMP";
    const auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(rebuild, ec) && fs::file_size(rebuild, ec) > 0) return;
      if (fs::file_size(dir / "EV.DAT", ec) != ManyRecords().size()) return;  // over already
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    FAIL() << "the deletion did not begin";
  }
  // The event file as the old one or the new one.
  void ExpectWhole(const std::string& old) {
    std::string now = Read("EV.DAT");
    EXPECT_TRUE(now == old || now == WithoutTheFirst(old)) << "the event file is damaged: " << now.size() << " bytes";
  }
};

// A signal that ends the program, at a dialog and during the rebuild: a
// deletion under way is finished first, and leaves no rebuild file.
TEST_F(Signals, AnEndingSignalLeavesTheFileWholeAndTheModesAsBefore) {
  const std::string few = RecordBytes({"eins"}) + RecordBytes({"zwei"});
  struct Case {
    int signal;
    bool duringTheRebuild;
  };
  std::vector<Case> cases;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    for (bool rebuild : {false, true}) cases.push_back({sig, rebuild});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) +
                 (c.duringTheRebuild ? ", during the rebuild" : ", at the question"));
    const std::string& old = c.duringTheRebuild ? ManyRecords() : few;
    ASSERT_TRUE(StartAsJob(old)) << term->Snapshot().Dump();
    if (c.duringTheRebuild) {
      DeleteAndWaitForTheRebuild();
    } else {
      term->SendKey("Del");
      ASSERT_TRUE(Shows("Diesen Datensatz wirklich löschen")) << term->Snapshot().Dump();
    }
    term->SignalForeground(c.signal);
    EXPECT_EQ(JobEndLine(), Ended(128 + c.signal));
    EXPECT_EQ(ExitCode(), 128 + c.signal);
    if (c.duringTheRebuild) {
      EXPECT_TRUE(Read("EV.DAT") == WithoutTheFirst(old)) << "the deletion under way is finished first";
    } else {
      EXPECT_EQ(Read("EV.DAT"), old) << "nothing was answered";
    }
    EXPECT_FALSE(fs::exists(dir / "PIVARA.TMP")) << "no rebuild file left";
    const Screen& s = term->Snapshot();
    EXPECT_FALSE(s.altScreen);
    EXPECT_TRUE(s.cursorVisible);
  }
}

// An ending signal that surely meets the copy: the program is stopped in
// the middle of it (Ctrl-Z), the signal sent, and the program continued.
// The deletion goes on to its end first, then the signal ends the
// program; no rebuild file is left. So does a terminal closed meanwhile.
TEST_F(Signals, AnEndingSignalInTheMiddleOfTheCopyWaitsForTheDeletionsEnd) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, 0}) {
    SCOPED_TRACE(sig ? strsignal(sig) : "the terminal closed");
    ASSERT_TRUE(StartAsJob(ManyRecords())) << term->Snapshot().Dump();
    const pid_t job = term->ForegroundGroup();
    DeleteAndWaitForTheRebuild();
    term->SignalForeground(SIGTSTP);
    ASSERT_TRUE(term->WaitForText(kStopped)) << term->Snapshot().Dump();
    ASSERT_TRUE(fs::exists(dir / "PIVARA.TMP") && Read("EV.DAT") == ManyRecords())
        << "stopped during the copy: " << fs::exists(dir / "PIVARA.TMP") << " " << Read("EV.DAT").size();
    if (sig) {
      kill(job, sig);
      term->Send("fg\r");
      EXPECT_EQ(JobEndLine(), Ended(128 + sig));
      EXPECT_EQ(ExitCode(), 128 + sig);
    } else {
      // The kernel hangs up the stopped job and continues it.
      term->CloseTerminal();
      const auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
      while (kill(job, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_NE(kill(job, 0), 0) << "the program ended";
    }
    EXPECT_TRUE(Read("EV.DAT") == WithoutTheFirst(ManyRecords())) << "the deletion under way is finished first";
    EXPECT_FALSE(fs::exists(dir / "PIVARA.TMP")) << "no rebuild file left";
  }
}

// The terminal window closed under the program: the hang-up ends it.
TEST_F(Signals, AClosedTerminalLeavesTheFileWhole) {
  for (bool duringTheRebuild : {false, true}) {
    SCOPED_TRACE(duringTheRebuild ? "during the rebuild" : "at the question");
    const std::string old = duringTheRebuild ? ManyRecords() : RecordBytes({"eins"}) + RecordBytes({"zwei"});
    Write("EV.DAT", old);
    ASSERT_TRUE(Launch({"EV.DAT"}));
    ASSERT_TRUE(term->WaitFor(MainScreen)) << term->Snapshot().Dump();
    if (duringTheRebuild) {
      DeleteAndWaitForTheRebuild();
    } else {
      term->SendKey("Del");
      ASSERT_TRUE(Shows("Diesen Datensatz wirklich löschen")) << term->Snapshot().Dump();
    }
    term->CloseTerminal();
    EXPECT_EQ(ExitCode(), 128 + SIGHUP);
    if (duringTheRebuild) {
      EXPECT_TRUE(Read("EV.DAT") == WithoutTheFirst(old)) << "the deletion under way is finished first";
    } else {
      EXPECT_EQ(Read("EV.DAT"), old);
    }
    EXPECT_FALSE(fs::exists(dir / "PIVARA.TMP")) << "no rebuild file left";
  }
}

// Stopped (SIGTSTP, as Ctrl-Z sends it, or from outside) and continued:
// while it stands the terminal is the shell's, afterwards the program goes
// on where it was, a rebuild to its end.
TEST_F(Signals, StoppedAndContinuedTheProgramGoesOnWhereItWas) {
  for (bool duringTheRebuild : {false, true}) {
    SCOPED_TRACE(duringTheRebuild ? "during the rebuild" : "at the question");
    const std::string old = duringTheRebuild ? ManyRecords() : RecordBytes({"eins"}) + RecordBytes({"zwei"});
    ASSERT_TRUE(StartAsJob(old)) << term->Snapshot().Dump();
    if (duringTheRebuild) {
      DeleteAndWaitForTheRebuild();
    } else {
      term->SendKey("Del");
      ASSERT_TRUE(Shows("Diesen Datensatz wirklich löschen")) << term->Snapshot().Dump();
    }
    term->SignalForeground(SIGTSTP);
    ASSERT_TRUE(term->WaitForText(kStopped)) << term->Snapshot().Dump();
    EXPECT_TRUE(term->Snapshot().Contains(std::string(kStopped) + " " + kModesKept)) << term->Snapshot().Dump();
    ExpectWhole(old);
    term->Send("fg\r");  // the shell continues the job (SIGCONT)
    if (duringTheRebuild) {
      ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.altScreen && MainScreen(s) && s.Contains("1/39999"); }))
          << term->Snapshot().Dump();
      EXPECT_EQ(Read("EV.DAT"), WithoutTheFirst(old)) << "the deletion ended as it would have";
    } else {
      ASSERT_TRUE(term->WaitFor([](const Screen& s) { return s.altScreen && s.Contains("wirklich löschen"); }))
          << term->Snapshot().Dump();
      term->Send("n");
      ASSERT_TRUE(term->WaitFor(MainScreen));
      EXPECT_EQ(Read("EV.DAT"), old);
    }
    EXPECT_FALSE(fs::exists(dir / "PIVARA.TMP"));
    term->SendKey("Alt-X");
    EXPECT_EQ(JobEndLine(), Ended(0));
    EXPECT_EQ(ExitCode(), 0);
  }
}

// Every dialog survives the window growing too small, larger, and back:
// it is shown again as it was, still waits for its answer, and is left as
// always; nothing in the file changes.
TEST_F(Signals, EveryDialogSurvivesTheWindowBeingResized) {
  struct Dialog {
    const char* name;
    std::vector<std::string> open;  // key names, or text to type when not a key name
    const char* shows;
    std::vector<std::string> leave;
  } dialogs[] = {
      {"the deletion's question", {"Del"}, "Diesen Datensatz wirklich löschen", {"n"}},
      {"the insertion's question", {"Ins"}, "Neuen Datensatz einfügen", {"n"}},
      {"the quit question", {"Esc"}, "Programm wirklich beenden", {"n"}},
      {"the search field", {"Alt-S"}, "Suchen nach :", {"Esc"}},
      {"the direct selection", {"Alt-D"}, "Welche Datensatz-Nr. ?", {"Esc"}},
      {"the import's name field", {"Alt-I"}, "Dateiname der Import-Datei", {"Esc"}},
      {"the import's choice", {"Alt-I", "fehlt.dat", "Enter"}, "importiert werden (A/M)", {"a", "Enter"}},
      {"the import's missing file", {"Alt-I", "fehlt.dat", "Enter", "a"}, "wurde nicht gefunden", {"Enter"}},
      {"the effect menu", {"Alt-F"}, "Status", {"Esc"}},
      {"the key help", {"F1"}, "Datensatz-Steuerung:", {"Enter"}},
      {"the program information", {"F2"}, "Programm-Info", {"Enter"}},
  };
  // Events with an effect: leaving the effect menu switches none inactive.
  const std::string old =
      WithArticleEffect(RecordBytes({"eins"}), 4, kTwelve, 2) + WithArticleEffect(RecordBytes({"zwei"}), 4, kTwelve, 2);
  auto send = [&](const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
      if (k.size() > 1 &&
          (k == "Del" || k == "Ins" || k == "Esc" || k == "Enter" || k[0] == 'F' || k.rfind("Alt-", 0) == 0))
        term->SendKey(k);
      else term->Send(k);
    }
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(StartAsJob(old)) << term->Snapshot().Dump();
    send(d.open);
    ASSERT_TRUE(Shows(d.shows)) << term->Snapshot().Dump();
    term->Resize(60, 20);
    ASSERT_TRUE(Shows("80 x 25")) << "the notice of a terminal too small\n" << term->Snapshot().Dump();
    term->Resize(100, 30);
    ASSERT_TRUE(Shows(d.shows)) << term->Snapshot().Dump();
    term->Resize(80, 25);
    ASSERT_TRUE(Shows(d.shows)) << term->Snapshot().Dump();
    send(d.leave);
    ASSERT_TRUE(term->WaitFor([&](const Screen& s) { return MainScreen(s) && !s.Contains(d.shows); }))
        << term->Snapshot().Dump();
    term->SendKey("Alt-X");
    EXPECT_EQ(JobEndLine(), Ended(0));
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(Read("EV.DAT"), old);
  }
}

}  // namespace
}  // namespace e2e
