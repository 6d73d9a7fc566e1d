/*
 * Checks the parsing of a process's stat line against literal lines, so no real process or
 * terminal is needed.
 */
#include "platform/serial/terminal_sessions.h"

#include <sys/sysmacros.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Device numbers are written as the kernel encodes them: major 136, minor 3 is 136 * 256 + 3 =
// 34819. For minor 300, the low byte 44 stays in place and the remaining 256 moves up 12 bits:
// 1048576 + 34816 + 44 = 1083436. In the case with ') ' in the name, stopping at the first
// parenthesis would find 34819 and wrongly match.
TEST(StatLineHasTerminal, ReadsFieldSevenBehindTheCommandName) {
  const dev_t pts3 = makedev(136, 3);
  const struct {
    const char* what;
    const char* line;
    dev_t device;
    bool has;
  } cases[] = {
      {"a shell on /dev/pts/3", "1234 (bash) S 1000 1234 1234 34819 1234 4194560 93 0 0 0\n", pts3, true},
      {"one on /dev/pts/4", "1234 (bash) S 1000 1234 1234 34820 1234 4194560\n", pts3, false},
      {"a daemon without a terminal", "88 (sshd) S 1 88 88 0 -1 4194624\n", pts3, false},
      {"the virtual console tty3: the same low byte, another major", "7 (getty) S 1 7 7 1027 7 0\n",
       pts3, false},
      {"a command name that holds ') ' and numbers",
       "99 (x) S 1 1 1 34819) S 1 99 99 0 -1 4194560\n", pts3, false},
      {"/dev/pts/300: the minor's high bits from bit 20 on", "5 (sh) S 1 5 5 1083436 5 0\n",
       makedev(136, 300), true},
      {"a minor so high the field prints negative", "5 (sh) S 1 5 5 -2147448832 5 0\n",
       makedev(136, 0x80000), true},
      {"a line cut short", "5 (sh) S 1 5", pts3, false},
      {"no command name", "5 sh S 1 5 5 34819 5 0", pts3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StatLineHasTerminal(c.line, c.device), c.has);
  }
}

}  // namespace
}  // namespace platform
