// The editor's one-line input fields. Each runs LineInput with the editor's
// fixed character sets; they differ in the starting text, in what Esc means
// and in how the typed text is converted.
//
// The caller puts the cursor on the field's first column, sets the colours
// and shows the cursor; the field then covers MaxLen columns of that row.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/real48.h"
#include "runtime/text.h"

namespace editor {

// Every printable CP437 character (the backtick is refused by LineInput).
constexpr rt::CharSet FieldAllowed = rt::CharSet::Range(32, 255);
// Up (1), Down (2), Enter and Esc end a field; so do Ctrl-A and Ctrl-B,
// which share the codes of Up and Down.
constexpr rt::CharSet FieldTerminators = rt::CharSet::Of("\x01\x02\r\x1b");
constexpr uint8_t FieldEndUp = 1;
constexpr uint8_t FieldEndDown = 2;
constexpr uint8_t FieldEndEnter = 13;
constexpr uint8_t FieldEndEsc = 27;
// The pad character of the one-line fields: the middle dot.
constexpr char FieldPad = char(250);

// The edited text; empty when the field was left with Esc.
std::string InputText(uint8_t MaxLen, std::string_view Default);
// Starts empty; Esc keeps what was typed. A comma counts as the decimal
// point; a text that is not a number (empty, or anything left over) gives 0.
rt::Real48 InputReal(uint8_t MaxLen);
// Starts empty; Esc keeps what was typed. Decimal, or "$" and hexadecimal
// digits; not a number, negative, or beyond 16 bits gives 0.
int32_t InputInteger(uint8_t MaxLen);

}  // namespace editor
