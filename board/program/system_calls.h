// The few host calls quiv-board's line and loop share.
#pragma once

#include <time.h>

#include "board/game_console/board_memory.h"

namespace board_program {

board::Nanos MonotonicNow();
timespec ToTimespec(board::Nanos span);
// Says what failed, with errno's text, and ends quiv-board with exit code 1.
[[noreturn]] void Fail(const char* what);
bool SetNonBlocking(int fd);

}  // namespace board_program
