#include "editor/event_file.h"

#include <cstring>

namespace editor {

std::string EventFileName;
rt::TypedFile<EventRecord> EventFile;
EventRecord RecordBuffer{};

void OpenEventFile() {
  rt::Assign(EventFile, EventFileName);
  rt::Reset(EventFile);
}

void CloseEventFile() { rt::Close(EventFile); }

int32_t EventCount() {
  OpenEventFile();
  int32_t count = rt::FileSize(EventFile);
  CloseEventFile();
  return count;
}

void ReadEventRecord(int32_t n) {
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::Read(EventFile, RecordBuffer);
  CloseEventFile();
}

void WriteEventRecord(int32_t n) {
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::Write(EventFile, RecordBuffer);
  CloseEventFile();
}

void BlankRecordBuffer() {
  for (auto& line : RecordBuffer.EventText) line.len = 0;
  RecordBuffer.Article = 0;
  RecordBuffer.Amount = rt::Real48{};
  RecordBuffer.Direction = 0;
  RecordBuffer.AffectsAdvert = 0;
  RecordBuffer.AffectsExtra = 0;
  RecordBuffer.SpareByte = 0;
  RecordBuffer.Active = 0;
  std::memset(RecordBuffer.Reserved, 0, sizeof RecordBuffer.Reserved);
  RecordBuffer.Marked = 0;
  for (auto& text : RecordBuffer.SpareText) text.len = 0;
}

void CreateEventFile() {
  rt::Assign(EventFile, EventFileName);
  rt::Rewrite(EventFile);
  BlankRecordBuffer();
  rt::Write(EventFile, RecordBuffer);
  CloseEventFile();
}

void ToggleMark(int32_t n) {
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::Read(EventFile, RecordBuffer);
  RecordBuffer.Marked = RecordBuffer.Marked == 1 ? 0 : 1;
  rt::Seek(EventFile, n);
  rt::Write(EventFile, RecordBuffer);
  CloseEventFile();
}

void CopyRecord(const EventRecord& from, EventRecord& to) {
  EventRecord copy{};  // built apart, so that from and to may be the same record
  for (int i = 0; i < EventTextLines; ++i) copy.EventText[i] = from.EventText[i].view();
  copy.Article = from.Article;
  copy.Amount = from.Amount;
  copy.Direction = from.Direction;
  copy.AffectsAdvert = from.AffectsAdvert;
  copy.AffectsExtra = from.AffectsExtra;
  copy.SpareByte = from.SpareByte;
  copy.Active = from.Active;
  std::memcpy(copy.Reserved, from.Reserved, sizeof copy.Reserved);
  copy.Marked = from.Marked;
  for (int i = 0; i < SpareTextCount; ++i) copy.SpareText[i] = from.SpareText[i].view();
  to = copy;
}

}  // namespace editor
