/*
 * Fills the emulated screen and palette with patterns, writes them as a PNG and reads the file
 * back to compare size, format, palette and pixels, then checks that unusable paths give an error
 * text.
 */
#include "platform/host/png_capture.h"

#include <gtest/gtest.h>

#include "platform/bios/video_services.h"
#include "platform/hardware/vga.h"
#include "platform/hardware/video.h"
#include "tests/promo/png_file.h"
#include "tests/support/support.h"

namespace {

TEST(PngCapture, IndexedPictureWithTheDacAsPalette) {
  testsupport::FreshMachine();
  platform::ResetVga();
  platform::Int10_00_SetMode(0x13);
  // The factor 7 runs through all 256 indices within a row, and the added row number makes all 200
  // rows differ.
  for (int i = 0; i < platform::GraphicsMemorySize; ++i) platform::GraphicsMemory[i] = uint8_t(i * 7 + i / 320);
  // One index is enough: the DAC moves on by itself after every three data bytes.
  platform::OutPort(platform::PortDacWriteIndex, 0);
  for (int i = 0; i < 3 * 256; ++i) platform::OutPort(platform::PortDacData, uint8_t(i * 5));

  testsupport::TempDir dir;
  std::string path = dir.hostFile("picture.png");
  ASSERT_EQ(platform::host::WriteVgaPng(path), "");
  promo_test::PngFile png = promo_test::ReadPng(path);
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, 3);  // palette
  EXPECT_EQ(png.palette, promo_test::DacAsPalette());
  ASSERT_EQ(png.pixels.size(), size_t(platform::GraphicsMemorySize));
  EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), platform::GraphicsMemory));
}

TEST(PngCapture, UnwritablePlaceIsReported) {
  testsupport::TempDir dir;
  // A missing directory, a path that is itself a directory, and an empty name.
  for (std::string path : {dir.hostFile("no/such/dir.png"), dir.host(), std::string("")}) {
    std::string error = platform::host::WriteVgaPng(path);
    EXPECT_NE(error, "") << path;
  }
}

}  // namespace
