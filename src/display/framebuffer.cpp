#include "display/framebuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "common/whole_number.h"

namespace morv {
namespace {

constexpr std::size_t kPixels =
    static_cast<std::size_t>(Framebuffer::kWidth) * Framebuffer::kHeight;

std::uint8_t colourOf(int colour) { return static_cast<std::uint8_t>(colour & 15); }

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Cuts the segment from (xa, ya) to (xb, yb) to the part inside [xMin, xMax] x [yMin, yMax];
// false when no part is inside.
bool clipSegment(double& xa, double& ya, double& xb, double& yb, double xMin, double xMax,
                 double yMin, double yMax) {
  const double dx = xb - xa;
  const double dy = yb - ya;
  double enter = 0;
  double leave = 1;
  // Each edge as p * t <= q for the points at t of the segment that are on its inner side.
  const std::array<std::array<double, 2>, 4> edges = {{
      {-dx, xa - xMin},
      {dx, xMax - xa},
      {-dy, ya - yMin},
      {dy, yMax - ya},
  }};
  for (const auto& [p, q] : edges) {
    if (p == 0) {
      if (q < 0) return false;  // parallel to the edge and outside it
      continue;
    }
    const double t = q / p;
    if (p < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    if (enter > leave) return false;
  }
  const double x0 = xa;
  const double y0 = ya;
  if (leave < 1) {
    xb = x0 + leave * dx;
    yb = y0 + leave * dy;
  }
  if (enter > 0) {
    xa = x0 + enter * dx;
    ya = y0 + enter * dy;
  }
  return true;
}

}  // namespace

Framebuffer::Framebuffer() : pixels_(kPixels, 0) {}

void Framebuffer::clear(int colour) {
  background_ = colourOf(colour);
  std::fill(pixels_.begin(), pixels_.end(), background_);
  ++version_;
}

void Framebuffer::setWindow(float x0, float y0, float x1, float y1) {
  const double left = x0;
  const double bottom = y0;
  const double right = x1;
  const double top = y1;
  if (!finite(left, bottom) || !finite(right, top)) {
    throw std::invalid_argument("a graphics window edge is not a finite number");
  }
  if (left == right || bottom == top) {
    throw std::invalid_argument("a graphics window has two equal edges");
  }
  originX_ = left;
  spanX_ = right - left;
  originY_ = top;
  spanY_ = bottom - top;
  reachX_ = reachOf(originX_, spanX_, kWidth);
  reachY_ = reachOf(originY_, spanY_, kHeight);
}

// The picture's pixels reach from -0.5 to pixels - 0.5 in pixel units; two pixels more on each
// side leave room for any rounding of these bounds and of the mapping.
Framebuffer::Reach Framebuffer::reachOf(double origin, double span, int pixels) {
  const double a = origin + span * (-2.5 / (pixels - 1));
  const double b = origin + span * ((pixels + 1.5) / (pixels - 1));
  return {std::min(a, b), std::max(a, b)};
}

Framebuffer::Mapped Framebuffer::map(float x, float y) const {
  return {(static_cast<double>(x) - originX_) * (kWidth - 1) / spanX_,
          (static_cast<double>(y) - originY_) * (kHeight - 1) / spanY_};
}

std::optional<PixelPoint> Framebuffer::pixelAt(float x, float y) const {
  // Told apart without the divisions of the mapping: loops that plot millions of marks send most
  // of them far above the window's top once the counts have passed it.
  if (reachX_.beyond(x) || reachY_.beyond(y)) return std::nullopt;
  const Mapped at = map(x, y);
  if (!finite(at.x, at.y)) return std::nullopt;
  const double column = roundHalfEven(at.x);
  const double row = roundHalfEven(at.y);
  if (column < 0 || column > kWidth - 1 || row < 0 || row > kHeight - 1) return std::nullopt;
  return PixelPoint{static_cast<int>(column), static_cast<int>(row)};
}

void Framebuffer::plot(float x, float y, int colour) {
  ++version_;
  if (const std::optional<PixelPoint> at = pixelAt(x, y)) put(at->x, at->y, colourOf(colour));
}

void Framebuffer::line(float xa, float ya, float xb, float yb, int colour) {
  ++version_;
  // Both ends beyond the same edge: nothing of the line is on the picture.
  if ((xa < reachX_.low && xb < reachX_.low) || (xa > reachX_.high && xb > reachX_.high) ||
      (ya < reachY_.low && yb < reachY_.low) || (ya > reachY_.high && yb > reachY_.high)) {
    return;
  }
  Mapped a = map(xa, ya);
  Mapped b = map(xb, yb);
  if (!finite(a.x, a.y) || !finite(b.x, b.y)) return;
  // The walk below needs whole ends near the picture: the line is cut a little outside it first,
  // so that rounding the cut ends cannot move the pixels on the picture's edge.
  constexpr double kMargin = 2;
  if (!clipSegment(a.x, a.y, b.x, b.y, -kMargin, kWidth - 1 + kMargin, -kMargin,
                   kHeight - 1 + kMargin)) {
    return;
  }
  int x = static_cast<int>(roundHalfEven(a.x));
  int y = static_cast<int>(roundHalfEven(a.y));
  const int xEnd = static_cast<int>(roundHalfEven(b.x));
  const int yEnd = static_cast<int>(roundHalfEven(b.y));
  // Bresenham's walk: one pixel per step along the longer axis, the error term deciding the other.
  const int dx = std::abs(xEnd - x);
  const int dy = -std::abs(yEnd - y);
  const int stepX = x < xEnd ? 1 : -1;
  const int stepY = y < yEnd ? 1 : -1;
  int error = dx + dy;
  const std::uint8_t c = colourOf(colour);
  for (;;) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) put(x, y, c);
    if (x == xEnd && y == yEnd) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y += stepY;
    }
  }
}

std::uint8_t Framebuffer::pixel(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) {
    throw std::out_of_range("a pixel outside the 640 x 350 picture");
  }
  return pixels_[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
}

void Framebuffer::setPixel(int x, int y, int colour) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) {
    throw std::out_of_range("a pixel outside the 640 x 350 picture");
  }
  ++version_;
  put(x, y, colourOf(colour));
}

bool overlayHides(const Screen& overlay, int row, int column) {
  const auto written = [&](int c) {
    const unsigned char ch = overlay.cell(row, c).ch;
    return ch != ' ' && ch != 0;
  };
  if (written(column)) return true;
  return column > 1 && column < Screen::kColumns && written(column - 1) && written(column + 1);
}

}  // namespace morv
