// The German vocabulary of the error report: the names of the five error
// classes and the text of every run-time error number the report knows.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/text.h"

namespace errreport {

// The error classes, in the order of the class names.
enum class ErrorClass : uint8_t { Test, Dos, InputOutput, Critical, Fatal };
constexpr int ClassCount = 5;
// The test text and one text per known number.
constexpr int MessageCount = 49;

using ClassNameTable = std::array<rt::ShortString<25>, ClassCount>;
using MessageTableType = std::array<rt::ShortString<81>, MessageCount>;

// The built-in names and texts (CP437); entry i of the message table
// belongs to MessageNumber(i), entry 0 to the test (number 0).
ClassNameTable DefaultClassNames();
MessageTableType DefaultMessageTable();
int MessageNumber(int index);

// The text of a number without entry.
constexpr std::string_view UnknownErrorText = "Unbekannter Fehler";

// The entry of a number, or -1 when the table has none.
int MessageIndex(int number);
// The class of a number; every number without entry is fatal.
ErrorClass ClassOf(int number);

struct ErrorDescription {
  std::string ClassName;
  std::string Text;
};
// The class name and the text of a number, from the tables given.
ErrorDescription Lookup(const ClassNameTable& classNames, const MessageTableType& messages, int number);

}  // namespace errreport
