/*
 * Reads a PNG with libpng into a PngFile and builds the palette to compare it with from the
 * current DAC. Failures, from opening the file to decoding it, end up as text in the error field,
 * so callers check that first.
 */
#include "tests/promo/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/hardware/vga.h"

namespace promo_test {

namespace {

void OnError(png_structp png, png_const_charp message) {
  // The error pointer is the PngFile handed over in Read. The function must not return to libpng,
  // hence the jump.
  static_cast<PngFile*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void Read(std::FILE* file, PngFile& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, OnError, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Errors in the libpng calls below land here a second time, and the structures are then freed.
  // OnError's message is kept; the general text covers a failed creation.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (out.error.empty()) out.error = "cannot read";
    return;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count))
    for (int i = 0; i < count; ++i) out.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  png_bytepp rows = png_get_rows(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  // The rows belong to the png structure, so they are copied before it is destroyed.
  for (int y = 0; y < out.height; ++y) out.pixels.insert(out.pixels.end(), rows[y], rows[y] + rowBytes);
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

PngFile ReadPng(const std::string& path) {
  PngFile out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    out.error = "cannot open " + path;
    return out;
  }
  Read(file, out);
  std::fclose(file);
  return out;
}

std::vector<std::array<uint8_t, 3>> DacAsPalette() {
  std::vector<std::array<uint8_t, 3>> out;
  for (int i = 0; i < 256; ++i) {
    platform::DacColour c = platform::DacEntry(i);
    out.push_back({platform::DacTo8Bit(c.red), platform::DacTo8Bit(c.green), platform::DacTo8Bit(c.blue)});
  }
  return out;
}

}  // namespace promo_test
