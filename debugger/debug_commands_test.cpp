/*
 * Runs ShowRegisters against a scripted far end and checks the text that ends up on the screen.
 * The test fills the monitor's reply block, the command fetches it through the real mailbox and
 * link protocol, and Row reads the result back from the screen cells. One test covers the status
 * flags and the instruction line, the other a reply that counts as unanswered.
 */
#include "debugger/debug_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_support/link_test_rig.h"

namespace debugger {
namespace {

using board_link::bench::FarEnd;
using board_link::bench::kChar;
using board_link::bench::LinkRig;

// A far end that acknowledges every mailbox write and answers every read
// with a block of the test's making.
class ScriptedMonitor {
 public:
  // The responder captures this object's address, so the monitor must stay where it was built
  // while the line can still call it.
  explicit ScriptedMonitor(platform::RecordingLine& line) {
    line.SetResponder([this](platform::RecordingLine& l, uint8_t byte, platform::Nanos now) { Heard(l, byte, now); });
  }
  std::array<uint8_t, kMailboxSize> reply{};

 private:
  void Heard(platform::RecordingLine& line, uint8_t byte, platform::Nanos now) {
    // The first byte of a frame settles its length: 33 announces a frame that carries a whole
    // mailbox block, anything else is a short request of 6 bytes.
    if (received_ == 0) frame_length_ = byte == 0x33 ? 6 + kMailboxSize + 1 : 6;
    if (++received_ < frame_length_) return;
    received_ = 0;
    if (frame_length_ == 6) {
      // The checksum is the exclusive or of the whole block, computed afresh for each answer, so a
      // test may change the reply freely.
      uint8_t checksum = 0;
      for (uint8_t b : reply) checksum ^= b;
      line.DeliverBytes(std::span<const uint8_t>(reply), now + kChar);
      line.Deliver(checksum, now + kChar * (kMailboxSize + 1));
    } else {
      line.Deliver(board_link::kAck, now + kChar);
    }
  }
  int received_ = 0;
  int frame_length_ = 0;
};

class ShowRegistersTest : public ::testing::Test {
 protected:
  ShowRegistersTest() { screen.SetVideoMode(); }

  std::string Row(int row) {
    std::string text;
    for (int c = 0; c < console::kColumns; ++c) text += static_cast<char>(*screen.Cell(console::Pos(row, c)));
    return text;
  }

  // The members below are built from the rig and from one another, so the order of declaration
  // matters.
  std::unique_ptr<LinkRig> rig = std::make_unique<LinkRig>(FarEnd::kScripted);
  ScriptedMonitor monitor{rig->scripted_line};
  console::Screen screen{rig->pc};
  DebugConsole debug_console{screen};
  MailboxExchange mailbox{rig->protocol, rig->ticks};
  DebugCommands commands{debug_console, mailbox};
};

TEST_F(ShowRegistersTest, TheRegisterLineForEachStatus) {
  struct Case {
    uint8_t status;
    std::string line;
  };
  const Case cases[] = {
      {0x34, "A=01 X=23 Y=45 S=0167 P=89AB F=34   POS NOVR (1) BRK BIN DIS NZ NC "},
      {0x00, "A=01 X=23 Y=45 S=0167 P=89AB F=00   POS NOVR (0) NBRK BIN INT NZ NC "},
      {0xFF, "A=01 X=23 Y=45 S=0167 P=89AB F=FF   NEG OVR (1) BRK DEC DIS Z CY "},
      {0x82, "A=01 X=23 Y=45 S=0167 P=89AB F=82   NEG NOVR (0) NBRK BIN INT Z NC "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // A, X, Y, S, PC low and high, P; then the program's bytes at the PC, LDA 1234,X.
    monitor.reply = {0x01, 0x23, 0x45, 0x67, 0xAB, 0x89, c.status, 0xBD, 0x34, 0x12, 0xEA};
    commands.ShowRegisters();
    // Each pass scrolls two lines, so the register line always ends on row 18 and the instruction
    // on row 19.
    EXPECT_EQ(Row(18), c.line + std::string(80 - c.line.size(), ' '));
    EXPECT_EQ(Row(19).substr(0, 30), "89AB: BD3412    LDA     1234,X");
    EXPECT_EQ(commands.NextUnassembleAddress, 0x89AB);
  }
  // The longest line, 68 characters, and the shortest, ending at column 64.
  EXPECT_EQ(cases[1].line.size(), 68u);
  EXPECT_EQ(cases[2].line.size(), 65u);
}

TEST_F(ShowRegistersTest, AReplyWithTheMarkerLeftShowsTheMessageOnly) {
  monitor.reply = {0x01, 0x23, 0x45, 0x67, 0xAB, 0x89, 0x34, 0xEA};
  // These two bytes in the reply make the exchange count as not served, although the link itself
  // answered correctly.
  monitor.reply[0x10] = 0x55;
  monitor.reply[0x11] = 0xAA;
  commands.NextUnassembleAddress = 0x1234;
  commands.ShowRegisters();
  const std::string message = "The debug software in the machine didn't respond.";
  // Only one line was scrolled, so the message is on row 19 and row 18 is still blank.
  EXPECT_EQ(Row(19), message + std::string(80 - message.size(), ' '));
  EXPECT_EQ(Row(18).substr(0, 2), "  ") << "no register line above it";
  EXPECT_EQ(commands.NextUnassembleAddress, 0x1234) << "the listing goes on where it was";
}

}  // namespace
}  // namespace debugger
