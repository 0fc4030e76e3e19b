// File control blocks: interrupt 21h function 29h, parse a file name into
// the 12 bytes a DOS program's FCB starts with (drive, 8 name and 3
// extension characters, blank-filled, "*" spread to "?").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// AL = 01h as the launcher calls it: leading separators are skipped.
// Parses from text[at] on, writes the FCB and moves at past what it took.
// Returns AL: 0 no wildcards, 1 wildcards, FFh an invalid drive letter.
uint8_t Int21_2901_ParseFileName(std::string_view text, std::size_t& at, uint8_t* fcb);

}  // namespace platform
