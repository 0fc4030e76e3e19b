#include "editor/activation.h"

#include "editor/key_wait.h"
#include "screen/screen.h"

namespace editor {

bool HasNoEffect(const EventRecord& r) {
  return r.Article == 0 && r.Amount.bytes[0] == 0 && r.AffectsAdvert == 0 && r.AffectsExtra == 0;
}

void CheckActivation(int32_t n) {
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::file::Read(EventFile, RecordBuffer);
  if (HasNoEffect(RecordBuffer)) {
    RecordBuffer.Active = 0;
    rt::Seek(EventFile, n);
    rt::file::Write(EventFile, RecordBuffer);

    screen::SaveScreen();
    screen::OpenWindow(17, 7, 62, 12, 14, 1, "Hinweis");
    screen::SetColours(15, 1);
    screen::WriteCentred("Datensatz wurde auf <NICHT AKTIV> gesetzt!", 9);
    screen::WriteCentred("Es sind keine Flags vorhanden!", 10);
    WaitKey();
    screen::RestoreScreen();
  }
  CloseEventFile();
}

}  // namespace editor
