// The legend of the console's two joypads, drawn in the work area above the
// graphics set directory: each pad as a direction cross and four double-line
// boxes (Select, Start, B, A), over the names of the editor's controls.
// Eight rows of 80 characters of the PC's text mode (code page 437).
#pragma once

#include <array>
#include <cstdint>

#include "console/screen_layout.h"

namespace graphics {

inline constexpr int kLegendRows = console::kControllerLegend.rows;
inline constexpr int kLegendColumns = console::kControllerLegend.width;
inline constexpr int kLegendSize = kLegendRows * kLegendColumns;

// The 640 characters, row by row from the legend's first row, and a NUL.
extern const std::array<char, kLegendSize + 1> ControllerLegend;

}  // namespace graphics
