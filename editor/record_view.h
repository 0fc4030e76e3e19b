// The record view: fills the value areas of the main screen with one record
// of the event file, read from disk every time into RecordBuffer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/real48.h"

namespace editor {

// Nothing happens when the event file cannot be opened (FileExists false).
// Otherwise record n is read (reading past the end is run-time error 100)
// and shown; the colours end as yellow on blue.
void ShowRecord(int32_t n);

// Row 15 from column 18: "3/17 (AKTIV) (C:\EVENTS.DAT)" for record n (from
// 0) of count, the file name in capitals. A line that would pass column 77
// keeps only the end of the name behind "...", so that it ends there.
std::string PositionLine(int32_t n, int32_t count, uint8_t active, std::string_view fileName);

// The texts of the effect values, as the view writes them.
// The quantity of an article: rounded to a whole number, "ALLES" for the
// whole stock.
std::string QuantityText(const rt::Real48& amount);
// Money with two decimals, "150.00".
std::string CashText(const rt::Real48& amount);

// Amount rounded to a whole number (halves away from zero); false when the
// result lies outside 32 bits.
bool RoundedAmount(const rt::Real48& amount, int32_t& rounded);
// The item an advert or extra amount names: rounded, 0 outside 32 bits.
int32_t ItemNumber(const rt::Real48& amount);

}  // namespace editor
