// The event record, the event file and the one record buffer all editor
// operations share. Every operation opens the file, works and closes it
// again; an I/O failure is a run-time error and ends the program through
// the error report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/files.h"
#include "runtime/real48.h"
#include "runtime/text.h"

namespace editor {

constexpr int EventTextLines = 8;
constexpr int EventTextWidth = 70;
constexpr int SpareTextCount = 5;
constexpr int SpareTextWidth = 60;

// One event, byte for byte as on disk. Only single bytes, byte arrays and
// length-prefixed strings: no padding, no byte order.
struct EventRecord {
  rt::ShortString<EventTextWidth> EventText[EventTextLines];  // line 1 first
  uint8_t Article;                                            // 0 none, 1..12 the article
  rt::Real48 Amount;                                          // quantity, DM, or the item number
  uint8_t Direction;                                          // 0 none, 1 down, 2 up
  uint8_t AffectsAdvert;                                      // 1: Amount is an advertising item
  uint8_t AffectsExtra;                                       // 1: Amount is an extra item
  uint8_t SpareByte;
  uint8_t Active;  // non-zero shows as active
  uint8_t Reserved[199];
  uint8_t Marked;  // 1 marked, anything else not
  rt::ShortString<SpareTextWidth> SpareText[SpareTextCount];
};
static_assert(sizeof(EventRecord) == 1085);
static_assert(offsetof(EventRecord, Article) == 568);
static_assert(offsetof(EventRecord, Amount) == 569);
static_assert(offsetof(EventRecord, Direction) == 575);
static_assert(offsetof(EventRecord, Active) == 579);
static_assert(offsetof(EventRecord, Reserved) == 580);
static_assert(offsetof(EventRecord, Marked) == 779);
static_assert(offsetof(EventRecord, SpareText) == 780);

constexpr uint8_t DirectionDown = 1;
constexpr uint8_t DirectionUp = 2;
// The quantity that stands for the whole stock of an article.
constexpr double AllOfTheStock = 99999.0;

// The event file in use (CP437, DOS form), fixed at start-up.
extern std::string EventFileName;
extern rt::TypedFile<EventRecord> EventFile;
extern EventRecord RecordBuffer;

// Binds EventFile to EventFileName and opens it for reading and writing;
// never creates it. A refusal because another program holds the file is
// tried again for a while (TakeTurnsWithOtherPrograms). A record is
// written only while the name still leads to the file opened; otherwise
// the write is error 32 and reaches no file.
void OpenEventFile();
// How long the editor waits for a file another program holds for a
// moment (a reader, another editor moving through its records) before it
// reports it: about two seconds, as programs for several nodes waited.
void TakeTurnsWithOtherPrograms();
void CloseEventFile();

int32_t EventCount();
void ReadEventRecord(int32_t n);
// n = EventCount() appends.
void WriteEventRecord(int32_t n);
// Makes the event file hold one blank, inactive record. A missing file is
// made through a file beside it, put on the disk before it takes the event
// file's name, so a failed create leaves no event file at all. An existing
// file is cut to the blank record in place; a name taken by something that
// cannot be opened (a pipe, a device, a file too long for DOS) is never
// replaced: its open fails with the report.
void CreateEventFile();

// The rebuild file for an event file: "PIVARA.TMP" in the same directory,
// or "PIVARA.$$$" when the event file is itself called PIVARA.TMP.
std::string RebuildFileBeside(std::string_view eventFileName);
// Binds f to name and creates it afresh, held open in compatibility mode,
// so that no other program opens it until it is closed. A plain file left
// there by a run that ended early is removed first; one that another
// program holds open is its rebuild still running, and is refused with the
// report (error 32); anything else under the name (a link, a directory, a
// pipe, a device) is refused with the report and left as it is, so the
// rebuild can never write into another file.
void CreateRebuildFile(rt::TypedFile<EventRecord>& f, const std::string& name);
// The event file's full name, a link followed to the file it leads to.
std::string TrueEventFileName();
// Blanks RecordBuffer the way a new record starts: every string empty,
// bytes 568..779 zero. The character bytes behind the lengths stay.
void BlankRecordBuffer();
void ToggleMark(int32_t n);
// The copy of a record that deletion and import make: every field in record
// order, the strings as strings (a length byte beyond the field's size is
// cut to it), so only what lies behind a string's length differs; the copy
// holds zeros there.
void CopyRecord(const EventRecord& from, EventRecord& to);

}  // namespace editor
