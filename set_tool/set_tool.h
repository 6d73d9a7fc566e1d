// quiv-set: a graphics set's files on the PC, without the board. `list` shows
// the directory of name.DRW, `png` draws the character sets of name.VID as a
// picture, `import` makes a picture one of its character sets.
#pragma once

#include <ostream>
#include <span>

namespace set_tool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNotWritten = 1;  // the input was good, the output could not be written
inline constexpr int kExitRefused = 2;     // the command line or an input is wrong, or cannot be read

// Runs the command line `arguments` (without the program's name); what it
// shows goes to `out`, what went wrong to `err`. Returns the exit code.
int RunSetTool(std::span<const char* const> arguments, std::ostream& out, std::ostream& err);

}  // namespace set_tool
