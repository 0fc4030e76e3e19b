// The editor's state between keys and the main loop that dispatches them.
#pragma once
#include <cstdint>
#include <string>

namespace editor {

// Zero-based number of the record on the screen.
extern int32_t CurrentRecord;
extern bool QuitRequested;
// The default text of the next search.
extern std::string LastSearchText;

// Waits for keys (giving the time slice back) and dispatches them until
// QuitRequested. The multitasker must have been detected before.
void MainLoop();

// One key as the loop dispatches it: an ordinary code, or the scan code of
// an extended key. Unlisted keys do nothing.
void DispatchKey(uint8_t code);
void DispatchExtendedKey(uint8_t scan);

// Navigation: forward is towards higher record numbers. Each redraws the
// record only when CurrentRecord changed.
void StepForward(int32_t count);
void StepBackward(int32_t count);
void GoToFirstRecord();
void GoToLastRecord();

// The question "Programm wirklich beenden (J/n) ? "; J or Enter sets
// QuitRequested, N restores the screen.
void ConfirmQuit();

}  // namespace editor
