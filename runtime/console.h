// The text console: the window, the cursor, the text attribute, TTY-style
// writes and the keyboard, as the language's CRT unit offers them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// Current text attribute (bits 0-3 foreground, 4-6 background, 7 blink).
extern uint8_t TextAttr;
// When set, output goes straight into video memory; the string utilities
// clear it at start-up, and output then goes through the video BIOS. Same
// picture either way.
extern bool DirectVideo;

// Brings the console to its start: full-screen window, the attribute found
// on the screen at the cursor remembered for NormVideo, DirectVideo on.
void InitConsole();

void Window(int x1, int y1, int x2, int y2);  // 1-based, ignored when invalid
// The current window, 1-based screen coordinates.
int WindowLeft();
int WindowTop();
int WindowRight();
int WindowBottom();

void GotoXY(int x, int y);  // relative to the window; ignored outside it
int WhereX();               // relative to the window
int WhereY();
void TextColor(uint8_t colour);       // colour > 15 sets the blink bit (colour mod 16 + blink)
void TextBackground(uint8_t colour);  // low three bits
void NormVideo();                     // back to the attribute found at start
void ClrScr();                        // window blank in TextAttr, cursor to (1,1)
void ClrEol();

// TTY writes: 7 bell, 8 back one column (not past the window's left edge),
// 10 line feed, 13 carriage return; wrap after the window's right edge,
// scroll the window after its bottom row.
void Write(std::string_view cp437);
void Write(char ch);
void Write(long n);  // decimal, as the language writes integers
void WriteLn(std::string_view cp437 = {});

bool KeyPressed();
// One code per call; an extended key gives 0, then its scan code.
char ReadKey();

void Sound(unsigned hz);
void NoSound();
// The tone the speaker plays, 0 when it is off.
unsigned SoundFrequency();
void Delay(unsigned ms);

// Every character written through Write passes this hook first when it is
// set (the door library mirrors output to a caller). A character the hook
// answers false for is its own: the console does not show it (a colour
// code, a terminal sequence the door carries out itself).
using OutputHook = bool (*)(char ch);
extern OutputHook ConsoleOutputHook;

}  // namespace rt
