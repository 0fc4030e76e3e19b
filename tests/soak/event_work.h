// The work on the event file during the day: a PIVARA in a terminal that
// deletes, inserts and imports, an export read in a loop, and a program
// that appends whole records without asking anybody. Each keeps to the
// model of what the file must hold.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace soak {

constexpr std::size_t RecordSize = 1085;

// A record as the game keeps it: one text line, active, no effect.
std::string EventRecordBytes(const std::string& text, bool marked = false);

// What the event file must hold: its records in order, as the operations
// the programs reported left it. Appends beside an insertion or an import
// would mix their records (no program asks the other), so those three
// take turns by the lock; a deletion runs beside the appender.
struct EventModel {
  std::mutex lock;
  std::vector<std::string> records;
};

struct EventFigures {
  std::atomic<int> deletions{0}, insertions{0}, imports{0}, exports{0}, appends{0};
  // PIVARA's resident memory after its first operations, at its peak and
  // after its last operation.
  std::atomic<long> editorKbFirst{0}, editorKbPeak{0}, editorKbLast{0};
};

// The programs' work, each until stop is set or it fails; a failure is
// reported once through fail (which also sets stop).
struct EventWork {
  std::string dir;  // the event file EVENTS.DAT and IMPORT.DAT are here
  std::string pivara;
  EventModel& model;
  EventFigures& figures;
  std::atomic<bool>& stop;
  std::function<void(const std::string&)> fail;

  void RunEditor();    // PIVARA: deletions, insertions, imports, then Alt-X
  void RunExports();   // PIVARA --export, again and again
  void RunAppender();  // whole records appended
};

// The records imported by each import.
std::vector<std::string> ImportRecords();

}  // namespace soak
