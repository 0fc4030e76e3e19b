/*
 * Draws a question window and reads its one-key answer. OpenQuestion leaves the cursor visible and
 * AskYesNo does not hide it, so that falls to the caller.
 */
#include "editor/question.h"

#include "editor/key_wait.h"
#include "multitask/multitasker.h"
#include "runtime/console.h"
#include "screen/screen.h"

namespace editor {

void OpenQuestion(int x1, int x2, std::string_view title, std::string_view text) {
  screen::OpenWindow(x1, 7, x2, 11, 14, 1, title);
  screen::SetColours(15, 1);
  screen::ShowCursor();
  screen::WriteCentred(text, 9);
}

bool AskYesNo(bool enterMeansYes) {
  multitask::DetectMultitasker();
  for (;;) {
    ReleaseUntilKey();
    char key = rt::ReadKey();
    if (key >= 'a' && key <= 'z') key = char(key - 'a' + 'A');
    // Enter becomes the default letter and so passes the same test below.
    if (key == '\r') key = enterMeansYes ? 'J' : 'N';
    if (key == 'J' || key == 'N') return key == 'J';
  }
}

}  // namespace editor
