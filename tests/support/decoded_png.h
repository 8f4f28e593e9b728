#pragma once
// A PNG read back with libpng, for tests of the pictures the program writes: its size, whether it
// has a palette and of how many colours, and its pixels as red, green and blue.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/png_image.h"

namespace morv::test {

struct DecodedPng {
  bool valid = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool colourMapped = false;
  png_uint_32 colourMapEntries = 0;
  std::vector<Rgb> pixels;

  Rgb at(int x, int y) const {
    return pixels.at(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x));
  }
};

// Adds a test failure and returns an invalid result when the bytes are not a PNG that decodes.
inline DecodedPng decodePng(const std::string& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  DecodedPng out;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return out;
  }
  out.width = image.width;
  out.height = image.height;
  out.colourMapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  out.colourMapEntries = image.colormap_entries;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "the PNG does not decode: " << image.message;
    return out;
  }
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
  }
  out.valid = true;
  return out;
}

}  // namespace morv::test
