// The 6-byte real and the conversions between numbers and text: every
// 6-byte real survives the trip through a double unchanged, a double
// becomes the nearest 6-byte real (or the run-time error for what the
// format cannot hold), a text either is a number or names the place where
// it stops being one, and what the program writes of a number reads back
// as that number -- in the view, and typed into the editor's fields.
#include <cmath>
#include <cstring>
#include <string>

#include "door/door_core.h"
#include "editor/field_input.h"
#include "editor/record_view.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/headless.h"
#include "runtime/numbers.h"
#include "runtime/program_end.h"
#include "runtime/real48.h"

namespace {

constexpr int Bias = 129, FractionBits = 39;

std::string Hex(const rt::Real48& r) {
  std::string out;
  const char* digits = "0123456789ABCDEF";
  for (uint8_t b : r.bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
    out += ' ';
  }
  return out;
}

// Half a unit in the last place of the 6-byte real nearest to value.
double HalfUnit(double value) {
  int e;
  std::frexp(value, &e);
  return std::ldexp(1.0, e - 1 - FractionBits - 1);
}

// The run-time error a conversion ended with, or 0.
template <typename F>
int ErrorOf(F f) {
  try {
    f();
  } catch (const rt::ProgramEnd& end) { return end.code; }
  return 0;
}

bool ReadsAs(const std::string& text, double want, double slack) {
  double got;
  int code;
  rt::ValReal(text, got, code);
  return code == 0 && std::fabs(got - want) <= slack;
}

void CheckReal(const rt::Real48& r) {
  const double value = r.ToDouble();
  if (r.bytes[0] == 0) {
    FUZZ_CHECK(value == 0.0, "an exponent of 0 is not the value 0");
  } else {
    // Every bit of a real with an exponent counts: the trip keeps all six bytes.
    rt::Real48 back = rt::Real48::FromDouble(value);
    FUZZ_CHECK(back == r, Hex(r) + "came back as " + Hex(back));
  }
  // What the view writes of it.
  const std::string cash = editor::CashText(r);
  FUZZ_CHECK(!cash.empty() && cash.size() <= 18, "a cash text of " + std::to_string(cash.size()) + " characters");
  FUZZ_CHECK(ReadsAs(cash, value, 0.005 + std::fabs(value) * 1e-10),
             "cash text " + cash + " reads back as another number");
  const std::string quantity = editor::QuantityText(r);
  FUZZ_CHECK(!quantity.empty() && quantity.size() <= 18,
             "a quantity text of " + std::to_string(quantity.size()) + " characters");
  if (quantity == "ALLES") FUZZ_CHECK(value == 99999.0, "ALLES for " + std::to_string(value));
  else if (quantity.find('E') != std::string::npos)  // beyond 32 bits: the scientific form
    FUZZ_CHECK(ReadsAs(quantity, value, std::fabs(value) * 1e-10),
               "quantity text " + quantity + " reads back as another number");
  else FUZZ_CHECK(ReadsAs(quantity, std::round(value), 0), "quantity text " + quantity + " is not the rounded amount");
}

void CheckDouble(double d) {
  if (std::isnan(d)) {
    FUZZ_CHECK(ErrorOf([&] { rt::Real48::FromDouble(d); }) == 207, "NaN without run-time error 207");
    return;
  }
  if (!rt::FitsReal48(d)) {
    FUZZ_CHECK(ErrorOf([&] { rt::Real48::FromDouble(d); }) == 205, "too large without run-time error 205");
    FUZZ_CHECK(std::fabs(d) >= rt::Real48Max(), "refused a value below the largest");
    return;
  }
  const rt::Real48 r = rt::Real48::FromDouble(d);
  const double v = r.ToDouble();
  const double smallest = std::ldexp(1.0, 1 - Bias);
  if (std::fabs(d) < smallest) {
    // Below the smallest value: 0 or the smallest, whichever is nearer.
    FUZZ_CHECK(v == 0.0 || v == std::copysign(smallest, d), "a tiny value became " + std::to_string(v));
    const double other = v == 0.0 ? std::copysign(smallest, d) : 0.0;
    FUZZ_CHECK(std::fabs(d - v) <= std::fabs(d - other), "a tiny value did not go to the nearer end");
    return;
  }
  FUZZ_CHECK(std::signbit(v) == std::signbit(d), "the sign changed");
  FUZZ_CHECK(std::fabs(d - v) <= HalfUnit(d), "not the nearest 6-byte real");
  CheckReal(r);
}

void CheckText(const std::string& text) {
  double real;
  int code;
  rt::ValReal(text, real, code);
  if (code == 0) {
    FUZZ_CHECK(rt::FitsReal48(real), "a number the 6-byte real cannot hold");
    // Ten decimals in the language's own form read back within their last digit.
    FUZZ_CHECK(ReadsAs(rt::StrSci(real), real, std::fabs(real) * 1e-10), "the written form reads as another number");
  } else {
    FUZZ_CHECK(real == 0.0, "no number, yet a value");
    FUZZ_CHECK(code >= 1 && code <= int(text.size()) + 1, "the error position lies outside the text");
  }
  int32_t whole;
  rt::ValInt(text, whole, code);
  if (code == 0) {
    int32_t back;
    rt::ValInt(rt::StrInt(whole), back, code);
    FUZZ_CHECK(code == 0 && back == whole, "a whole number written and read is another");
  } else {
    FUZZ_CHECK(whole == 0, "no number, yet a value");
    FUZZ_CHECK(code >= 1 && code <= int(text.size()) + 1, "the error position lies outside the text");
  }
}

// Types the text into a field of the editor, then Enter.
template <typename F>
auto Typed(const std::string& text, F field) {
  fuzzsupport::FreshInput();
  door::DoorInit();
  platform::host::ScriptText(text);
  platform::host::ScriptKey(13, 28);
  decltype(field()) result{};
  try {
    result = field();
  } catch (const rt::ProgramEnd& end) {
    fuzzsupport::Fail(__FILE__, __LINE__, "run-time error " + std::to_string(end.code) + " in a field");
  } catch (const platform::host::ScriptExhausted&) {
    fuzzsupport::Fail(__FILE__, __LINE__, "Enter did not end the field");
  }
  return result;
}

// What can be typed into the fields: printable characters but the
// backtick, which LineInput refuses.
std::string Typable(std::string text) {
  std::string out;
  for (char c : text)
    if (uint8_t(c) >= 32 && c != '`') out += c;
  return out;
}

void CheckFields(fuzzsupport::ByteReader& in) {
  const uint8_t width = uint8_t(1 + in.Below(12));
  // A number as a user types it: a whole number, or one with two decimals
  // and a point or a comma.
  const uint32_t raw = uint32_t(in.Byte()) | uint32_t(in.Byte()) << 8 | uint32_t(in.Byte()) << 16;
  const bool negative = in.Byte() & 1;
  const int cents = int(in.Below(100));
  const long whole = long(raw % 1000000) * (negative ? -1 : 1);

  const std::string integer = std::to_string(whole);
  const int32_t got = Typed(integer, [&] { return editor::InputInteger(width); });
  // The field keeps what fits; what it keeps is the number typed so far.
  int32_t kept;
  int code;
  rt::ValInt(integer.substr(0, width), kept, code);
  const int32_t want = kept >= 0 && kept <= 32767 ? kept : 0;
  FUZZ_CHECK(got == want, integer + " typed into a field of " + std::to_string(width) + " gave " + std::to_string(got));

  std::string decimal = (negative ? "-" : "") + std::to_string(raw % 1000000) + (cents % 2 ? "," : ".") +
                        (cents < 10 ? "0" : "") + std::to_string(cents);
  const double value = (double(raw % 1000000) + cents / 100.0) * (negative ? -1 : 1);
  const rt::Real48 amount = Typed(decimal, [&] { return editor::InputReal(width); });
  if (decimal.size() <= width)
    FUZZ_CHECK(std::fabs(amount.ToDouble() - value) <= HalfUnit(value) + std::fabs(value) * 1e-15,
               decimal + " typed became " + std::to_string(amount.ToDouble()));

  // Any text: a field never ends the program, and gives a number the
  // conversion of the text it shows gives, or 0.
  const std::string text = Typable(in.Rest());
  const rt::Real48 any = Typed(text, [&] { return editor::InputReal(width); });
  std::string shown = text.substr(0, width);
  for (char& c : shown)
    if (c == ',') c = '.';
  double parsed;
  rt::ValReal(shown, parsed, code);
  FUZZ_CHECK(any == rt::Real48::FromDouble(code == 0 ? parsed : 0.0),
             "the field gave another number than its text: " + shown);
  Typed(text, [&] { return editor::InputInteger(width); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzsupport::ByteReader in(data, size);
  switch (in.Below(4)) {
    case 0: {
      rt::Real48 r;
      const std::string b = in.Take(6);
      std::memcpy(r.bytes, b.data(), b.size());
      CheckReal(r);
      break;
    }
    case 1: {
      const std::string b = in.Take(8);
      uint64_t bits = 0;
      for (std::size_t i = 0; i < b.size(); ++i) bits |= uint64_t(uint8_t(b[i])) << (8 * i);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      CheckDouble(d);
      break;
    }
    case 2: CheckText(in.Rest()); break;
    default: CheckFields(in); break;
  }
  return 0;
}
