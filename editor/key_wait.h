// The key wait of the editor's dialogs: the multitasker is detected anew,
// the time slice is given back until a key is waiting, then one code is read.
#pragma once

namespace editor {

// Gives the time slice back before each test for a key, until one is there.
void ReleaseUntilKey();
// DetectMultitasker, ReleaseUntilKey, then one key code (an extended key
// leaves its second code for the next read).
char WaitKey();

}  // namespace editor
