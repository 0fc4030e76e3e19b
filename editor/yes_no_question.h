// The single-key answer of the editor's J/N questions.
#pragma once

namespace editor {

// Detects the multitasker, then reads keys (giving the time slice back
// while none is waiting) until J or N in either case; Enter gives the
// default answer. Every other code is ignored. True for J.
bool AskYesNo(bool enterMeansYes);

}  // namespace editor
