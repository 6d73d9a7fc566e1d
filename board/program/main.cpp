// quiv-board: the simulated debugger board served in wall time on a new
// pseudo-terminal, or on a TCP port, so that quiv can be tried and tested over
// real termios without the hardware.

#include <cstdio>
#include <cstring>

#include "board/program/board_options.h"
#include "board/program/serve.h"

using board_program::Options;

int main(int argc, char** argv) {
  Options options;
  if (const char* wrong = board_program::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "quiv-board: bad option '%.60s%s' (try --help)\n", wrong, std::strlen(wrong) > 60 ? "..." : "");
    return 2;
  }
  if (options.tcp && !options.link.empty()) {
    std::fputs("quiv-board: --link goes with a pseudo-terminal, not with --tcp\n", stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(board_program::kUsage, stdout);
    return 0;
  }
  return board_program::Serve(options);
}
