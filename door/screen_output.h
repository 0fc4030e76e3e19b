// The screen output in remote mode: every character the console writes
// also goes to the caller. Colour codes in the text ("`A" n ":") set the
// colour on both sides: as the attribute locally, as ANSI or AVATAR for
// the caller, who gets a colour sequence only when the colour differs from
// the one last sent. ANSI and AVATAR sequences in the text (display files)
// go to the caller as they are and are carried out on the local screen.
#pragma once
#include <cstdint>
#include <string>

namespace door {

// The colour the caller's terminal has, as the door last set it; -1 when
// it is not known (a full sequence is sent then).
extern int RememberedCallerColour;

// Routes the console's write path through the door (the standard output
// redirected), and gives it back.
void StartScreenOutput();
void StopScreenOutput();

// The ANSI sequence that changes colour `from` (-1: unknown) into `to`,
// naming only what changed; empty when nothing did.
std::string AnsiColourChange(int from, uint8_t to);
// The AVATAR sequence that sets colour `to` (and the blink bit).
std::string AvatarColour(uint8_t to);

}  // namespace door
