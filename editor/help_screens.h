// The read-only pop-up screens: the key help (F1), the program information
// (F2) and the contest notice shown at start-up while the contest runs.
// Each saves the screen, draws one window, waits for one key code and
// restores the screen.
#pragma once
#include "platform/dos/dos_date_time.h"
#include "platform/hardware/clock.h"

namespace editor {

void ShowHelp();
void ShowProgramInfo();
void ShowContestNotice();

// The contest closes at the end of 31 August 1996.
bool ContestRunning(const platform::DosDate& today);

}  // namespace editor
