// The question windows of the editor's dialogs and their single-key answer.
#pragma once
#include <string_view>

namespace editor {

// A window from column x1 to x2 over rows 7..11, yellow on blue with the
// title in its top edge, the text white on blue centred on row 9, and the
// cursor shown for the answer. The screen is not saved here.
void OpenQuestion(int x1, int x2, std::string_view title, std::string_view text);

// Detects the multitasker, then reads keys (giving the time slice back
// while none is waiting) until J or N in either case; Enter gives the
// default answer. Every other code is ignored. True for J.
bool AskYesNo(bool enterMeansYes);

}  // namespace editor
