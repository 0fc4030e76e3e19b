// The BIOS keyboard buffer: pairs of (character, scan code).
#pragma once
#include <cstdint>

namespace platform {

// Puts a key into the buffer; extended keys have character 0.
// A full buffer (15 keys, as the BIOS keeps) drops the key with the bell.
void PushKey(uint8_t ch, uint8_t scan);
void PushKeys(const char* cp437text);  // each byte as a plain key, scan 0

// Interrupt 16h function 01h: true and the key (AH scan, AL character)
// if one is waiting; the key stays in the buffer.
bool Int16_01_KeyAvailable(uint16_t& ax);
// Interrupt 16h function 00h: waits for a key and takes it. Before it
// waits it calls the busy hook (interrupt 15h function 90h on a PC), which
// shows the screen until the operating system takes it over.
uint16_t Int16_00_ReadKey();
using KeyWaitHook = void (*)();
void SetKeyWaitHook(KeyWaitHook hook);  // null: back to showing the screen

int KeysBuffered();
void FlushKeyboard();

}  // namespace platform
