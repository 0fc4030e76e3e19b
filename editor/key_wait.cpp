/*
 * Polls for a key, giving up at least one time slice even when one is already waiting.
 */
#include "editor/key_wait.h"

#include "multitask/multitasker.h"
#include "runtime/console.h"

namespace editor {

void ReleaseUntilKey() {
  do { multitask::ReleaseTimeSlice(); } while (!rt::KeyPressed());
}

char WaitKey() {
  multitask::DetectMultitasker();
  ReleaseUntilKey();
  return rt::ReadKey();
}

}  // namespace editor
