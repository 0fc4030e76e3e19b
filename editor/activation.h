// The activation check: an event without any effect may not stay active.
#pragma once
#include <cstdint>

#include "editor/event_file.h"

namespace editor {

// Article 0, Amount 0 (an exponent byte of 0), AffectsAdvert 0 and
// AffectsExtra 0; Direction, the text and Active do not count.
bool HasNoEffect(const EventRecord& r);

// Reads record n from the file; a record without effect gets Active 0, is
// written back, and the notice "Datensatz wurde auf <NICHT AKTIV> gesetzt!"
// waits for one key code (also when the record was inactive already).
// Callers write their changes before.
void CheckActivation(int32_t n);

}  // namespace editor
