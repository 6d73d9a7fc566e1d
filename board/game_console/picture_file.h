// The console's picture as a PNG file: 256x240 dots in the console's 64
// colours, written beside the file and renamed over it, so that a viewer
// that reloads the file never sees half of one.
#pragma once

#include "board/game_console/picture.h"

namespace board {

// Null when the file is written, else what went wrong (an errno text, or
// the PNG library's).
const char* WritePictureFile(const Picture& picture, const char* path);

}  // namespace board
