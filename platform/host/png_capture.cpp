/*
 * Encodes the 320 x 200 pixel memory as a palette PNG through libpng. WriteVgaPng owns the file
 * and turns the outcome into text, while WritePng makes the libpng calls in between. Both share
 * one error string: on a libpng error, OnPngError stores the message there and jumps back into
 * WritePng.
 */
#include "platform/host/png_capture.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/hardware/vga.h"

namespace platform::host {

namespace {

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Kept apart from the caller's objects with destructors: libpng leaves by
// longjmp on an error.
bool WritePng(std::FILE* file, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call returns here with setjmp nonzero, so this one branch frees the
  // structs for every failure after creation.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error.empty()) error = "out of memory";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, GraphicsWidth, GraphicsHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    uint32_t rgb = DacEntryRgb(i);
    palette[i] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < GraphicsHeight; ++y) png_write_row(png, &GraphicsMemory[y * GraphicsWidth]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string WriteVgaPng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return path + ": " + std::strerror(errno);
  std::string error;
  bool written = WritePng(file, error);
  // fclose writes out what is still buffered, so a full disk may show only here. After a failed
  // write the earlier message is kept.
  if (std::fclose(file) != 0 && written) return path + ": " + std::strerror(errno);
  return written ? std::string() : path + ": " + error;
}

}  // namespace platform::host
