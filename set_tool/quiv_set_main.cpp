// quiv-set: see set_tool.h.
#include <iostream>
#include <span>

#include "set_tool/set_tool.h"

int main(int argc, char** argv) {
  // Leaves out the program's own name; an argc of 0 gives an empty span.
  const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  return set_tool::RunSetTool(arguments, std::cout, std::cerr);
}
