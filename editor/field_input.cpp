#include "editor/field_input.h"

#include <algorithm>

#include "door/line_input.h"
#include "runtime/numbers.h"

namespace editor {

namespace {
uint8_t RunField(std::string& text, uint8_t maxLen) {
  return door::LineInput(text, maxLen, FieldAllowed, FieldTerminators, FieldPad);
}
}  // namespace

std::string InputText(uint8_t MaxLen, std::string_view Default) {
  std::string text(Default);
  if (RunField(text, MaxLen) == FieldEndEsc) return {};
  return text;
}

rt::Real48 InputReal(uint8_t MaxLen) {
  std::string text;
  RunField(text, MaxLen);
  std::replace(text.begin(), text.end(), ',', '.');
  double value;
  int code;
  rt::ValReal(text, value, code);  // a real beyond the 6-byte range is not a number either
  return rt::Real48::FromDouble(code == 0 ? value : 0.0);
}

int32_t InputInteger(uint8_t MaxLen) {
  std::string text;
  RunField(text, MaxLen);
  int32_t value;
  int code;
  rt::ValInt(text, value, code);
  // The number is a 16-bit one; no entry of the editor's fields comes near
  // the limit, so a longer one is simply not a number.
  if (code != 0 || value < 0 || value > INT16_MAX) return 0;
  return value;
}

}  // namespace editor
