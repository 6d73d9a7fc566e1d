// The text screen as plain UTF-8 lines, for what stays on the terminal after
// the program has given the screen back: each row without its trailing
// blanks, the blank rows at the bottom left out. It writes into a caller's
// fixed buffer and calls nothing else, so a fatal-signal handler may use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Three bytes per glyph at most, and a line feed per row.
inline constexpr std::size_t kScreenTextCapacity = 25 * (80 * 3 + 1);

// `cells`: 25 rows of 80 cells, character then attribute. Returns the length written.
std::size_t RenderScreenText(const uint8_t* cells, char* out, std::size_t capacity);

}  // namespace platform
