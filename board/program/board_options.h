// quiv-board's command line: where it serves the board and how the board starts.
#pragma once

#include <cstdint>
#include <string_view>

namespace board_program {

extern const char kUsage[];

struct Options {
  std::string_view link;
  bool tcp = false;
  uint16_t port = 0;
  uint8_t status = 0;
  bool silent = false;
  const char* screen = nullptr;  // --screen=FILE.png
  bool help = false;
};

// Null on success, else the word that is wrong.
const char* ParseOptions(int argc, char** argv, Options& options);

}  // namespace board_program
