/*
 * Works on one EVENTS.DAT from three loops that run until stop is set or their work fails: PIVARA
 * driven by keys and screen texts, child processes that export, and direct appends. A change
 * enters the shared model once the screen shows it done or the write has succeeded, so the model's
 * order has to follow the file's. Insertions, imports and appends hold model.lock throughout; a
 * deletion takes it only to pick its record and again to erase it, an export not at all. Some
 * failures are reported with that lock held, so the fail callback must not take it.
 */
#include "tests/soak/event_work.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "tests/e2e/terminal_session.h"
#include "tests/support/support.h"

namespace soak {

namespace {

using e2e::Screen;
constexpr auto Patience = std::chrono::seconds(60);  // a deletion of a large file on a busy machine

// A process's resident memory in KiB, 0 when it is gone.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  // In "VmRSS: 5120 kB" the number is the word after the label. For a process already gone the
  // file does not open, the loop is skipped and 0 comes back.
  while (status >> word)
    if (word == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  return 0;
}

// The texts that must be absent keep a question or a running import from passing for the main
// screen, so a wait after a key does not end while one of them still shows.
bool MainScreen(const Screen& s) {
  return s.Row(25).find("Löschen") != std::string::npos && s.Contains("(EVENTS.DAT)") &&
         !s.Contains("wirklich löschen") && !s.Contains("INDEX WIRD ERNEUERT") && !s.Contains("Abfrage") &&
         !s.Contains("IMPORTIERT");
}

// The Cola raised by 12, as the insertion gives each new record.
std::string WithColaUpBy12(std::string record) {
  // The length is given because the literal holds zero bytes and would otherwise end at the first.
  // The 12 bytes cover offsets 568 to 579; the last keeps the 1 that EventRecordBytes puts at 579,
  // and the record's size stays the same.
  record.replace(568, 12, std::string("\x04\x84\x00\x00\x00\x00\x40\x02\x00\x00\x00\x01", 12));
  return record;
}

class Editor {
 public:
  Editor(EventWork& work) : w(work) {}

  bool Start() {
    e2e::Options o;
    o.args = {"EVENTS.DAT"};
    o.workDir = w.dir;
    if (!term.Start(w.pivara, o)) return Fail("PIVARA did not start: " + term.Error());
    return Wait("its main screen", MainScreen);
  }

  bool Delete(std::mt19937& random) {
    // A record of the file as it was at the start, picked at random:
    // its text tells it from every other.
    std::size_t at;
    std::string text;
    {
      std::lock_guard<std::mutex> hold(w.model.lock);
      std::vector<std::size_t> base;
      // Comparing from offset 1 skips the length byte. Only "Base " records qualify, so those
      // inserted, imported or appended stay in the file to the end.
      for (std::size_t i = 0; i < w.model.records.size(); ++i)
        if (w.model.records[i].compare(1, 5, "Base ") == 0) base.push_back(i);
      // With no base record left no key is sent and no deletion counted, but the editor's loop
      // goes on.
      if (base.empty()) return true;
      at = base[random() % base.size()];
      text = w.model.records[at].substr(1, uint8_t(w.model.records[at][0]));
    }
    term.Send(" ");
    if (!Wait("the question for the record's number",
              [](const Screen& s) { return s.Contains("Welche Datensatz-Nr. ?"); }))
      return false;
    term.Send(std::to_string(at + 1) + "\r");
    const std::string position = std::to_string(at + 1) + "/";
    // Both the number and the text must fit: "17/" alone would also be found in "117/". Only then
    // is Del sent, so a wrong record is not deleted.
    if (!Wait("record " + std::to_string(at + 1) + ", " + text, [&](const Screen& s) {
          return MainScreen(s) && s.Text(6, 6, int(text.size())) == text && s.Contains(position);
        }))
      return false;
    term.SendKey("Del");
    if (!Wait("the question of the deletion", [](const Screen& s) { return s.Contains("wirklich löschen (j/N)"); }))
      return false;
    term.Send("j");
    if (!Wait("the end of the deletion of " + text, MainScreen)) return false;
    {
      // The index picked earlier still holds: meanwhile the appender can only add records behind
      // it, and insertions and imports run on this same thread.
      std::lock_guard<std::mutex> hold(w.model.lock);
      w.model.records.erase(w.model.records.begin() + long(at));
    }
    ++w.figures.deletions;
    return true;
  }

  bool Insert(int n) {
    // Held through all the waits below, so that no append lands between PIVARA's insertion and the
    // model's push_back; the appender stands still meanwhile.
    std::lock_guard<std::mutex> hold(w.model.lock);
    const std::string text = "Insert " + std::to_string(n);
    term.SendKey("Ins");
    if (!Wait("the question of the insertion", [](const Screen& s) { return s.Contains("Neuen Datensatz einfügen"); }))
      return false;
    term.SendKey("Enter");
    if (!Wait("the text editor", [](const Screen& s) { return s.Text(6, 13, 70) == e2e::Repeat("▒", 70); }))
      return false;
    term.Send(text);
    if (!Wait("the typed text", [&](const Screen& s) { return s.Text(6, 6, int(text.size())) == text; })) return false;
    term.SendKey("Esc");
    if (!Wait("the effect menu", [](const Screen& s) { return s.Text(35, 7, 7) == "Artikel"; })) return false;
    term.SendKey("Enter");
    if (!Wait("the articles", [](const Screen& s) { return s.Text(16, 11, 4) == "Cola"; })) return false;
    for (int i = 0; i < 3; ++i) term.SendKey("Down");
    term.SendKey("Enter");
    if (!Wait("the direction", [](const Screen& s) { return s.Contains("Geht der Bestand (H)OCH"); })) return false;
    term.Send("h");
    if (!Wait("the amount", [](const Screen& s) { return s.Contains("Um wieviel"); })) return false;
    term.Send("12\r");
    if (!Wait("the new record shown", [&](const Screen& s) {
          return MainScreen(s) && s.Text(6, 6, int(text.size())) == text && s.Text(60, 18, 4) == "12 ▲";
        }))
      return false;
    // The expected bytes are built from what was typed, not read back from the file, so the final
    // comparison also checks what PIVARA wrote.
    w.model.records.push_back(WithColaUpBy12(EventRecordBytes(text)));
    ++w.figures.insertions;
    return true;
  }

  bool Import() {
    std::lock_guard<std::mutex> hold(w.model.lock);
    term.SendKey("Alt-I");
    if (!Wait("the import's question", [](const Screen& s) { return s.Contains("Dateiname der Import-Datei :"); }))
      return false;
    term.Send("IMPORT.DAT\r");
    if (!Wait("the choice of all or marked", [](const Screen& s) { return s.Contains("importiert werden (A/M) ?"); }))
      return false;
    term.Send("a");
    // The import counts from 0: three records end at "Datensatz-Nr. : 2 ". The space at the end
    // keeps 2 from matching the start of a longer number.
    const std::string last = "Datensatz-Nr. : " + std::to_string(ImportRecords().size() - 1) + " ";
    if (!Wait("the import's end",
              [&](const Screen& s) { return s.Contains("»DATEI WIRD IMPORTIERT«") && s.Contains(last); }))
      return false;
    term.Send(" ");
    if (!Wait("the main screen after the import", MainScreen)) return false;
    for (const std::string& r : ImportRecords()) w.model.records.push_back(r);
    ++w.figures.imports;
    return true;
  }

  bool Quit() {
    term.SendKey("Alt-X");
    // An empty result means PIVARA was still running after the full patience; that and an exit
    // code other than 0 are separate failures.
    std::optional<int> code = term.WaitForExit(std::chrono::duration_cast<e2e::Millis>(Patience));
    if (!code) return Fail("PIVARA did not end after Alt-X");
    if (*code != 0) return Fail("PIVARA ended with " + std::to_string(*code) + " after Alt-X");
    return true;
  }

  // The first figure is taken after the third operation, that is after a deletion, an insertion
  // and a deletion. A reading of 0 is dropped, so a process that has gone does not overwrite the
  // last real figure.
  void SampleMemory(int operations) {
    long kb = ResidentKb(term.Pid());
    if (kb == 0) return;
    if (operations == 3) w.figures.editorKbFirst = kb;
    if (kb > w.figures.editorKbPeak) w.figures.editorKbPeak = kb;
    w.figures.editorKbLast = kb;
  }

 private:
  bool Fail(const std::string& what) {
    w.fail(what);
    return false;
  }
  // Waits for the state, but also stops at an error report on the screen instead of using up all
  // the patience. Such a stop counts as reached for WaitFor, so ended must be checked too before
  // the wait is a success.
  bool Wait(const std::string& what, const std::function<bool(const Screen&)>& state) {
    bool ended = false;
    bool reached = term.WaitFor(
        [&](const Screen& s) {
          if (state(s)) return true;
          ended = s.Contains("Fatal-Error") || s.Contains("Laufzeitfehler");
          return ended;
        },
        std::chrono::duration_cast<e2e::Millis>(Patience));
    if (reached && !ended) return true;
    std::string why = ended ? "PIVARA ended with an error report" : "no " + what;
    if (!term.Running()) why = "PIVARA ended (exit code " + std::to_string(term.WaitForExit().value_or(-1)) + ")";
    return Fail(why + " waiting for " + what + ":\n" + term.Snapshot().Dump());
  }

  EventWork& w;
  e2e::TerminalSession term;
};

// The program's exit code, or 128 + the signal.
int Run(const std::vector<std::string>& argv, const std::string& out, const std::string& err, const std::string& dir) {
  // The child changes directory first, so relative names such as EVENTS.DAT are found in dir. It
  // leaves by _exit, which skips the exit handlers and stream buffers copied from the parent: 126
  // when the directory fails, 127 when the program cannot be run.
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
        e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by signal 11 gives 139, so a crash is never taken for exit code 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Going on one byte after each find counts overlapping matches too: "aa" is twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

std::string EventRecordBytes(const std::string& text, bool marked) {
  std::string r(RecordSize, '\0');
  // "Base 17" gives the length byte 7 and the text at offsets 1 to 7; all else stays zero but the
  // two bytes set below. The text must be short enough for one length byte and end before those
  // offsets.
  r[0] = char(text.size());
  r.replace(1, text.size(), text);
  r[579] = 1;
  r[779] = char(marked);
  return r;
}

std::vector<std::string> ImportRecords() {
  return {EventRecordBytes("Imported A", true), EventRecordBytes("Imported B"), EventRecordBytes("Imported C")};
}

void EventWork::RunEditor() {
  Editor editor(*this);
  if (!editor.Start()) return;
  // The fixed seed gives the same sequence of random numbers in each run.
  std::mt19937 random(24);
  int operations = 0;
  // Stop is looked at between operations only, so one under way is finished and entered in the
  // model before Alt-X. The insertions get the numbers 1, 5, 9 and so on, so no text comes twice.
  while (!stop) {
    // Twice as many deletions as the rest: they are what runs beside
    // the others longest.
    bool done = false;
    switch (operations % 4) {
      case 0:
      case 2: done = editor.Delete(random); break;
      case 1: done = editor.Insert(operations); break;
      case 3: done = editor.Import(); break;
    }
    if (!done) return;
    editor.SampleMemory(++operations);
  }
  editor.Quit();
}

void EventWork::RunExports() {
  const std::string out = dir + "/export.toml", err = dir + "/export.err";
  while (!stop) {
    int code = Run({pivara, "--export", "EVENTS.DAT"}, out, err, dir);
    std::string text = testsupport::ReadHostFile(out);
    if (code != 0) {
      fail("--export ended with " + std::to_string(code) + ": " + testsupport::ReadHostFile(err));
      return;
    }
    // The file changes while the export reads it and no lock is taken, so no exact count can be
    // expected here, only that there are records.
    if (Count(text, "[[event]]") == 0) {
      fail("--export wrote no record");
      return;
    }
    ++figures.exports;
  }
}

void EventWork::RunAppender() {
  const std::string file = dir + "/EVENTS.DAT";
  for (int n = 1; !stop; ++n) {
    {
      std::lock_guard<std::mutex> hold(model.lock);
      std::string record = EventRecordBytes("Appended " + std::to_string(n));
      // Without O_CREAT a missing file is a failure, not a new file. O_APPEND puts each write at
      // the end as it is then, and opening by name each time finds the file now in that place. A
      // short write counts as failed.
      int fd = open(file.c_str(), O_WRONLY | O_APPEND);
      bool written = fd >= 0 && write(fd, record.data(), record.size()) == ssize_t(record.size());
      if (fd >= 0) close(fd);
      if (!written) {
        fail("the appender could not append to EVENTS.DAT");
        return;
      }
      model.records.push_back(record);
      ++figures.appends;
    }
    // A steady writer, not a flood: the pace of a program that logs.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

}  // namespace soak
