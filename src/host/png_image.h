#pragma once
// The graphics screen as the bytes of a PNG file: the picture with the overlay's text drawn in the
// program's own font, 640 x 350 pixels whose palette is the 16 colours of the text palette.

#include <array>
#include <cstdint>
#include <string>

#include "display/framebuffer.h"
#include "display/grey_picture.h"
#include "display/screen.h"

namespace morv {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours 0 to 15 of the text palette as a colour display shows them: black, blue, green,
// cyan, red, magenta, brown, light grey, then the bright eight from dark grey to white.
const std::array<Rgb, 16>& textPalette();

// The picture with the overlay's text on top where it hides the picture (drawOverlayText), as a
// PNG file with a palette of 16 colours and 4 bits a pixel. The same picture always gives the
// same bytes. Throws a Failure when the encoder fails.
std::string encodePng(const Framebuffer& picture, const Screen& overlay);

// A grey picture as a PNG file of 8-bit grey pixels; the same picture always gives the same
// bytes. Throws a Failure when the encoder fails.
std::string encodeGreyPng(const GreyPicture& picture);

}  // namespace morv
