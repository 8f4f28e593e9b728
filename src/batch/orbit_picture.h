#pragma once
// The orbit diagram as a picture: each column's hits shaded on a white ground, darker for more
// (by the logarithm of the count, so that a column spread thin still shows beside a fixed point),
// in a frame with the two axes' scales and a caption above.

#include <cstddef>
#include <string>
#include <vector>

#include "display/grey_picture.h"
#include "generator/orbit_diagram.h"

namespace morv {

// The room around the diagram: the caption and the value's name above, the value's scale on the
// left, the key's scale and name below.
inline constexpr int kOrbitLeft = 64;
inline constexpr int kOrbitRight = 48;
inline constexpr int kOrbitTop = 48;
inline constexpr int kOrbitBottom = 46;

struct OrbitAxes {
  std::string caption{};    // the line at the top
  std::string keyName{};    // under the key's scale: "R"
  std::string valueName{};  // over the value's scale: "X / M"
  double keyFrom = 0;       // the key's value at the left edge
  double keyTo = 0;         // and at the right
  double valueLow = 0;      // the value at the foot of bin 0
  double valueHigh = 0;     // and at the top of the last bin
  bool keyWhole = false;    // whole values only (M): no tick between two
  bool valueWhole = false;  // whole values (d1): no tick between two
};

// A tick of a scale: where it stands, 0 to 1 along it, and its label.
struct ScaleTick {
  double at = 0;
  std::string label;
};

// Round values (1, 2 or 5 times a power of ten apart, whole numbers when `whole`) from `low` to
// `high` (low < high), as many as fit `length` pixels with their labels side by side (`across`)
// or one above another, at most ten; none when low is not below high.
std::vector<ScaleTick> scaleTicks(double low, double high, int length, bool across, bool whole);

// The picture of the diagram, one pixel column a column and `rows` pixel rows for its bins (a bin
// taller than a row where there are fewer bins, the bins of a row added together where there are
// more, and scaled to the rows of the most bins), with the room above around it:
// (columns + kOrbitLeft + kOrbitRight) x
// (rows + kOrbitTop + kOrbitBottom) pixels.
GreyPicture drawOrbitPicture(const OrbitDiagram& diagram, int rows, const OrbitAxes& axes);

}  // namespace morv
