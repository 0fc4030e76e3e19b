// Reads back the PNG files the capture writes, without any conversion.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace promo_test {

struct PngFile {
  std::string error;  // empty when the file was read
  int width = 0, height = 0, bitDepth = 0, colourType = -1;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> pixels;  // width x height samples, row by row
};

PngFile ReadPng(const std::string& path);

// The palette a capture of the current DAC must carry: each 6-bit value v
// as (v << 2) | (v >> 4).
std::vector<std::array<uint8_t, 3>> DacAsPalette();

}  // namespace promo_test
