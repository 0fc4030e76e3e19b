/*
 * Turns one keystroke into a yes or no: letters are folded to upper case, Enter becomes the
 * default's letter, and other keys loop again.
 */
#include "editor/yes_no_question.h"

#include "editor/key_wait.h"
#include "multitask/multitasker.h"
#include "runtime/console.h"

namespace editor {

bool AskYesNo(bool enterMeansYes) {
  multitask::DetectMultitasker();
  for (;;) {
    ReleaseUntilKey();
    char key = rt::ReadKey();
    if (key >= 'a' && key <= 'z') key = char(key - 'a' + 'A');
    if (key == '\r') key = enterMeansYes ? 'J' : 'N';
    if (key == 'J' || key == 'N') return key == 'J';
  }
}

}  // namespace editor
