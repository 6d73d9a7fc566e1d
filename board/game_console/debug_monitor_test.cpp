// The debug monitor as the PC sees it: a block written at 0x7FE0, a pause,
// the block read back.
#include "board/game_console/debug_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "board/board_test_support.h"

namespace board {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The block as the PC fills it: marker pending, its fields set.
struct Block {
  MailboxCode code = MailboxCode::kReadRegisters;
  std::vector<uint8_t> data{};
  uint8_t count = 0;
  uint16_t address = 0;
  uint16_t go_address = 0;
  uint8_t go_mode = 0;
  uint8_t raw_code = 0xFF;  // when not 0xFF, sent in place of `code`

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes(kDebugMailboxSize);
    std::copy(data.begin(), data.end(), bytes.begin());
    bytes[0x10] = 0x55;
    bytes[0x11] = 0xAA;
    bytes[0x12] = raw_code != 0xFF ? raw_code : static_cast<uint8_t>(code);
    bytes[0x13] = count;
    bytes[0x14] = static_cast<uint8_t>(address);
    bytes[0x15] = static_cast<uint8_t>(address >> 8);
    bytes[0x16] = static_cast<uint8_t>(go_address);
    bytes[0x17] = static_cast<uint8_t>(go_address >> 8);
    bytes[0x18] = go_mode;
    return bytes;
  }
};

// LDA #$42; LDX #$07; LDY #$99; BRK; NOP, at 0xC000 with the reset vector on it.
const std::vector<uint8_t> kToBreak = {0xA9, 0x42, 0xA2, 0x07, 0xA0, 0x99, 0x00, 0xEA, 0xEA};

class DebugMonitorTest : public BoardBench {
 protected:
  // The PC's exchange: the write, its ACK, a pause of two ticks, the read.
  // Returns the block read back (without its checksum).
  std::vector<uint8_t> Exchange(const Block& block, Nanos pause = 2 * kPcTimerTick) {
    Post(block);
    Wait(pause);
    return Fetch();
  }
  void Post(const Block& block) {
    Feed(WriteFrame('3', kDebugMailboxAddress, block.Bytes()));
    EXPECT_THAT(TakeBytes(), ElementsAre(kAck));
  }
  std::vector<uint8_t> Fetch() {
    Feed(MemoryFrame('1', kDebugMailboxAddress, kDebugMailboxSize));
    std::vector<uint8_t> reply = TakeBytes();
    EXPECT_EQ(reply.size(), kDebugMailboxSize + 1u);
    if (!reply.empty()) reply.pop_back();
    return reply;
  }
  uint8_t Poll() {
    Feed(kStatusPoll);
    const std::vector<uint8_t> reply = TakeBytes();
    return reply.size() == 1 ? reply[0] : 0xEE;
  }
  static std::vector<uint8_t> Data(const std::vector<uint8_t>& block, size_t count) {
    return {block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count)};
  }
  static uint16_t Marker(const std::vector<uint8_t>& block) {
    return static_cast<uint16_t>(block[0x10] | block[0x11] << 8);
  }
  // The register block: A, X, Y, S, PC low, PC high, P.
  std::vector<uint8_t> Registers() {
    const std::vector<uint8_t> reply = Exchange({.code = MailboxCode::kReadRegisters});
    EXPECT_EQ(Marker(reply), 0);
    return Data(reply, 7);
  }
  void Go(GoMode mode, uint16_t address = 0) {
    Post({.code = MailboxCode::kGo, .go_address = address, .go_mode = static_cast<uint8_t>(mode)});
    Wait(2 * kPcTimerTick);
  }

  void SetUp() override {
    LoadProgram(0xC000, kToBreak);
    board_->program_memory()[0x4010] = 0x3C;  // 0xC010 to the processor
    board_->video_memory()[0x1234] = 0x5D;
    ResetWithStatus(0x04);
  }
};

TEST_F(DebugMonitorTest, EachCodeLeavesItsReplyAndClearsTheMarker) {
  struct Case {
    std::string what;
    Block block;
    std::vector<uint8_t> data;  // the reply's data field from offset 0
  };
  const std::vector<Case> cases = {
      {"read one byte of program memory", {.code = MailboxCode::kReadProgram, .count = 1, .address = 0xC010},
       {0x3C}},
      {"read 16 bytes at the program", {.code = MailboxCode::kReadProgram, .count = 16, .address = 0xC000},
       {0xA9, 0x42, 0xA2, 0x07, 0xA0, 0x99, 0x00, 0xEA, 0xEA, 0, 0, 0, 0, 0, 0, 0}},
      {"a read of more than 16 reads 16, marker untouched",
       {.code = MailboxCode::kReadProgram, .count = 0x40, .address = 0xC004},
       {0xA0, 0x99, 0x00, 0xEA, 0xEA, 0, 0, 0, 0, 0, 0, 0, 0x3C, 0, 0, 0}},
      {"read the console's RAM through its mirror", {.code = MailboxCode::kReadProgram, .count = 1, .address = 0x0810},
       {0x00}},
      {"read one byte of video memory", {.code = MailboxCode::kReadVideo, .count = 1, .address = 0x1234}, {0x5D}},
      {"registers: the reset's, and the bytes at PC",
       {.code = MailboxCode::kReadRegisters},
       {0x00, 0x00, 0x00, 0xFD, 0x00, 0xC0, 0x34, 0xA9, 0x42, 0xA2, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> reply = Exchange(c.block);
    EXPECT_EQ(Marker(reply), 0);
    EXPECT_THAT(Data(reply, c.data.size()), ElementsAreArray(c.data));
    // The fields the PC set are left as they were.
    const std::vector<uint8_t> sent = c.block.Bytes();
    EXPECT_THAT(std::vector<uint8_t>(reply.begin() + 0x12, reply.end()),
                ElementsAreArray(sent.begin() + 0x12, sent.end()));
  }
}

TEST_F(DebugMonitorTest, WritesLandWhereTheProcessorAndTheBoardSeeThem) {
  struct Case {
    std::string what;
    MailboxCode code;
    uint16_t address;
    MemorySpace space;
    uint16_t stored_at;  // in the board's memory
  };
  const std::vector<Case> cases = {
      {"program memory at 0xC020 is bank 0's 0x4020", MailboxCode::kWriteProgram, 0xC020, MemorySpace::kProgram,
       0x4020},
      {"video memory by its own address", MailboxCode::kWriteVideo, 0x1FF0, MemorySpace::kVideo, 0x1FF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> reply = Exchange({.code = c.code, .data = {0xA7}, .count = 1, .address = c.address});
    EXPECT_EQ(Marker(reply), 0);
    EXPECT_EQ(board_->memory(c.space)[c.stored_at], 0xA7);
  }
  // The console's RAM, read back through the mailbox.
  Exchange({.code = MailboxCode::kWriteProgram, .data = {0x66}, .count = 1, .address = 0x0042});
  EXPECT_EQ(Data(Exchange({.code = MailboxCode::kReadProgram, .count = 1, .address = 0x0042}), 1),
            std::vector<uint8_t>{0x66});
}

TEST_F(DebugMonitorTest, RegistersWrittenAreTheOnesReadAndRun) {
  // P as the PC sends it: B and bit 5 are the chip's, so they read back set.
  Post({.code = MailboxCode::kWriteRegisters, .data = {0x01, 0x02, 0x03, 0xF0, 0x04, 0xC0, 0xC3}});
  Wait(2 * kPcTimerTick);
  EXPECT_THAT(Registers(), ElementsAre(0x01, 0x02, 0x03, 0xF0, 0x04, 0xC0, 0xF3));
  Go(GoMode::kStep);  // LDY #$99 at 0xC004
  EXPECT_THAT(Registers(), ElementsAre(0x01, 0x02, 0x99, 0xF0, 0x06, 0xC0, 0xF3 & ~0x02));
}

TEST_F(DebugMonitorTest, TheBlockIsServedWithinOneTickOfItsWrite) {
  Post({.code = MailboxCode::kReadProgram, .count = 1, .address = 0xC000});
  Wait(kPcTimerTick);
  EXPECT_EQ(board_->program_memory()[0x7FF0], 0x00);
  EXPECT_EQ(board_->program_memory()[0x7FF1], 0x00);
  EXPECT_EQ(board_->program_memory()[0x7FE0], 0xA9);
  EXPECT_EQ(board_->monitor().served(), 1u);
}

TEST_F(DebugMonitorTest, UnknownCodesAndGoModesAreLeftUnserved) {
  struct Case {
    std::string what;
    Block block;
  };
  const std::vector<Case> cases = {
      {"code 3", {.data = {0x11}, .count = 1, .raw_code = 3}},
      {"code 4", {.data = {0x11}, .count = 1, .raw_code = 4}},
      {"code 9", {.data = {0x11}, .count = 1, .raw_code = 9}},
      {"code 0xFE", {.data = {0x11}, .count = 1, .raw_code = 0xFE}},
      {"go mode 2", {.code = MailboxCode::kGo, .go_mode = 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Exchange(c.block), ElementsAreArray(c.block.Bytes()));
  }
  EXPECT_EQ(Poll(), 0x04);
  EXPECT_EQ(board_->monitor().unserved(), cases.size());
}

TEST_F(DebugMonitorTest, WithoutTheMonitorNothingServesTheBlock) {
  for (const uint8_t status : std::initializer_list<uint8_t>{0x00, 0x20, 0x40, 0x80}) {
    SCOPED_TRACE(status);
    ResetWithStatus(status);
    const Block block = {.code = MailboxCode::kReadProgram, .count = 1, .address = 0xC000};
    EXPECT_THAT(Exchange(block), ElementsAreArray(block.Bytes()));
  }
}

TEST_F(DebugMonitorTest, StepsAndGoesChangeTheStatusThePcPolls) {
  EXPECT_EQ(Poll(), 0x04);  // ready: the program held at its reset vector
  Go(GoMode::kStep);
  EXPECT_EQ(Poll(), 0x14);
  EXPECT_THAT(Registers(), ElementsAre(0x42, 0x00, 0x00, 0xFD, 0x02, 0xC0, 0x34));

  // Go to the LDY: it runs (status running) as far as the BRK, where it halts.
  Post({.code = MailboxCode::kGo, .go_address = 0xC004, .go_mode = 0xFF});
  Wait(Console::kServiceDelay);
  EXPECT_EQ(board_->status(), 0x24);
  Wait(kPcTimerTick);
  EXPECT_EQ(Poll(), 0x14);
  // Registers as the BRK pushed them: PC behind its signature byte, B set. X
  // was never loaded: the go started past the LDX.
  EXPECT_THAT(Registers(), ElementsAre(0x42, 0x00, 0x99, 0xFD, 0x08, 0xC0, 0xB4));

  // Go from there carries on behind the BRK; a step on a BRK stops there too.
  board_->program_memory()[0x4008] = 0x00;
  Go(GoMode::kStep);
  EXPECT_EQ(Poll(), 0x14);
  EXPECT_THAT(Registers(), ElementsAre(0x42, 0x00, 0x99, 0xFD, 0x0A, 0xC0, 0xB4));
}

TEST_F(DebugMonitorTest, ARunningProgramIsServedAndStopsAtItsBrkWithItsRegisters) {
  // 0xC000: INX; BNE 0xC000; BRK: 256 rounds of 5 cycles, then the BRK.
  LoadProgram(0xC000, {0xE8, 0xD0, 0xFD, 0x00, 0x00});
  Go(GoMode::kToAddress, 0xC000);
  // Long since at the BRK: 1280 cycles are 0.7 ms.
  EXPECT_EQ(Poll(), 0x14);
  EXPECT_THAT(Registers(), ElementsAre(0x00, 0x00, 0x00, 0xFD, 0x05, 0xC0, 0x36));

  // An endless loop: served while it runs, and the registers are its own.
  LoadProgram(0xC000, {0xE8, 0x4C, 0x00, 0xC0});  // INX; JMP 0xC000
  Go(GoMode::kToAddress, 0xC000);
  EXPECT_EQ(Poll(), 0x24);
  EXPECT_EQ(Data(Exchange({.code = MailboxCode::kReadProgram, .count = 2, .address = 0xC001}), 2),
            (std::vector<uint8_t>{0x4C, 0x00}));
  const std::vector<uint8_t> registers = Registers();
  EXPECT_THAT(registers[4] | registers[5] << 8, AnyOf(0xC000, 0xC001));
  EXPECT_EQ(Poll(), 0x24);
  // A step stops it after one more instruction.
  Go(GoMode::kStep);
  EXPECT_EQ(Poll(), 0x14);
}

TEST_F(DebugMonitorTest, AnUndocumentedOpcodeStopsTheProgramInFrontOfIt) {
  LoadProgram(0xC000, {0xE8, 0x02, 0xEA});
  Go(GoMode::kToAddress, 0xC000);
  EXPECT_EQ(Poll(), 0x14);
  EXPECT_THAT(Registers(), ElementsAre(0x00, 0x01, 0x00, 0xFD, 0x01, 0xC0, 0x34));
  Go(GoMode::kPlain);  // and again: it is never carried out
  EXPECT_EQ(Poll(), 0x14);
  EXPECT_EQ(Registers()[4], 0x01);
}

}  // namespace
}  // namespace board
