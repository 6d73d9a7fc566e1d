#include "shell/command_tail.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ParseCommandTail, PortDigitAndInterruptCharacter) {
  struct Case {
    std::string_view tail;
    uint16_t port;
    uint16_t irq;
  };
  const Case cases[] = {
      {"", 0x3F8, 4},
      {" ", 0x3F8, 4},
      {" 1", 0x3F8, 4},
      {" 2", 0x2F8, 3},
      {" 3", 0x3E8, 4},
      {" 4", 0x2E8, 3},
      {" 3 5", 0x3E8, 5},
      {" 3,7", 0x3E8, 7},   // the separator is not examined
      {" 2 ", 0x2F8, 3},    // three characters: no interrupt character
      {" 5 3", 0x3F8, 4},   // no port digit: the interrupt character is ignored
      {" 0", 0x3F8, 4},
      {" x", 0x3F8, 4},
      {"  2", 0x3F8, 4},    // the digit must be the 2nd character
      {" 1 0", 0x3F8, 4},   // line 0 is the timer's: the table's line stays
      {" 2 1", 0x2F8, 3},   // the keyboard's
      {" 3 2", 0x3E8, 4},   // the cascade's
      {" 4 C", 0x2E8, 3},   // low four bits of 'C' (0x43), not checked for a digit
      {" 1 3", 0x3F8, 3},   // the lowest line a card may be jumpered to
      {" 1 7", 0x3F8, 7},
      {" 3 9", 0x3E8, 4},   // line 9 does not exist on the 8259: the table's line stays
      {" 2 ?", 0x2F8, 3},   // 0x3F & 0x0F = 15
      {"22 5", 0x2F8, 5},   // the 1st character is not examined either
  };
  for (const Case& c : cases) {
    PortSelection selection = ParseCommandTail(c.tail);
    EXPECT_EQ(selection.SelectedPort, c.port) << '"' << c.tail << '"';
    EXPECT_EQ(selection.SelectedIrq, c.irq) << '"' << c.tail << '"';
  }
}

}  // namespace
}  // namespace shell
