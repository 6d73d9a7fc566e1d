// quiv-board's serving loop: the board in wall time on its line until a
// signal ends it.
#pragma once

#include "board/program/board_options.h"

namespace board_program {

// Serves until a signal ends it (ending_signals.h); the exit code.
int Serve(const Options& options);

}  // namespace board_program
