// Whether the terminal on stdout can show the screen, asked of its terminfo
// entry before anything is drawn (apart from terminal.cpp for <term.h>'s
// macros).
#include "platform/terminal/terminal.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include <curses.h>
#include <term.h>  // last: it defines a macro for every capability name

namespace platform {

std::string_view Terminal::Unusable() {
  static std::array<char, 160> reason{};
  const char* term = std::getenv("TERM");
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    std::snprintf(reason.data(), reason.size(), "cannot use this terminal (TERM=%s): its type is unknown",
                  term ? term : "");
    return reason.data();
  }
  const char* cup = tigetstr("cup");
  const bool places_cursor = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (places_cursor) return {};
  std::snprintf(reason.data(), reason.size(), "cannot use this terminal (TERM=%s): it cannot place the cursor",
                term ? term : "");
  return reason.data();
}

}  // namespace platform
