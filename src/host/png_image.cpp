#include "host/png_image.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "common/failure.h"
#include "display/bitmap_font.h"
#include "host/loaded_library.h"

namespace morv {

namespace {

using WriteToMemory = decltype(&::png_image_write_to_memory);

// The encoder, from the PNG library loaded at the first picture.
WriteToMemory pngWriter() {
  static const WriteToMemory write = [] {
    static const LoadedLibrary library("libpng16.so.16", "PNG library");
    return library.symbol<WriteToMemory>("png_image_write_to_memory");
  }();
  return write;
}

// The bytes of a PNG of `image` with these pixels (and colour map, for a mapped format).
std::string writePng(png_image& image, const void* pixels, const void* colourMap) {
  const WriteToMemory writeToMemory = pngWriter();
  png_alloc_size_t size = 0;
  if (writeToMemory(&image, nullptr, &size, 0, pixels, 0, colourMap) == 0) {
    throw Failure(std::string("the picture cannot be encoded as a PNG: ") + image.message);
  }
  std::string bytes(size, '\0');
  if (writeToMemory(&image, bytes.data(), &size, 0, pixels, 0, colourMap) == 0) {
    throw Failure(std::string("the picture cannot be encoded as a PNG: ") + image.message);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

const std::array<Rgb, 16>& textPalette() {
  static constexpr std::array<Rgb, 16> kPalette = {{
      {0x00, 0x00, 0x00},
      {0x00, 0x00, 0xAA},
      {0x00, 0xAA, 0x00},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00},
      {0xAA, 0x00, 0xAA},
      {0xAA, 0x55, 0x00},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0x55, 0x55, 0xFF},
      {0x55, 0xFF, 0x55},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF},
      {0xFF, 0xFF, 0x55},
      {0xFF, 0xFF, 0xFF},
  }};
  return kPalette;
}

std::string encodePng(const Framebuffer& picture, const Screen& overlay) {
  Framebuffer shown = picture;
  drawOverlayText(shown, overlay);
  std::vector<std::uint8_t> indexes(static_cast<std::size_t>(Framebuffer::kWidth) *
                                    Framebuffer::kHeight);
  for (int y = 0; y < Framebuffer::kHeight; ++y) {
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      indexes[static_cast<std::size_t>(y) * Framebuffer::kWidth + static_cast<std::size_t>(x)] =
          shown.pixel(x, y);
    }
  }
  std::array<std::uint8_t, 16 * 3> colourMap{};
  for (std::size_t i = 0; i < 16; ++i) {
    colourMap[3 * i] = textPalette()[i].red;
    colourMap[3 * i + 1] = textPalette()[i].green;
    colourMap[3 * i + 2] = textPalette()[i].blue;
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = Framebuffer::kWidth;
  image.height = Framebuffer::kHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // Sixteen entries: the encoder packs two pixels into a byte.
  image.colormap_entries = 16;
  return writePng(image, indexes.data(), colourMap.data());
}

std::string encodeGreyPng(const GreyPicture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width());
  image.height = static_cast<png_uint_32>(picture.height());
  image.format = PNG_FORMAT_GRAY;
  return writePng(image, picture.pixels().data(), nullptr);
}

}  // namespace morv
