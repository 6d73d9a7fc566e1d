// What the graphics editor's commands show when the mailbox exchange fails.
#pragma once

namespace graphics {

inline constexpr char kCantTalkToBoard[] = "Can't talk to the debugger board.  Please reset the Nintendo.";

}  // namespace graphics
