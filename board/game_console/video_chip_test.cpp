#include "board/game_console/video_chip.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "board/board_test_support.h"

namespace board {
namespace {

constexpr uint64_t kInVblank = VideoChip::kVblankStart + 10;
constexpr uint64_t kBeforeVblank = VideoChip::kVblankStart - 10;

// One register access: a write of `value`, or a read expecting `value`.
struct Access {
  bool write;
  uint16_t address;
  uint8_t value;
  uint64_t at = kBeforeVblank;
};
Access W(uint16_t address, uint8_t value, uint64_t at = kBeforeVblank) { return {true, address, value, at}; }
Access R(uint16_t address, uint8_t value, uint64_t at = kBeforeVblank) { return {false, address, value, at}; }

TEST(VideoChipTest, RegistersAsAProgramSeesThem) {
  struct Case {
    std::string what;
    std::vector<Access> accesses;
  };
  const std::vector<Case> cases = {
      {"the data port writes video memory and steps by 1",
       {W(0x2006, 0x01), W(0x2006, 0x23), W(0x2007, 0xAA), W(0x2007, 0xBB), W(0x2006, 0x01), W(0x2006, 0x23),
        R(0x2007, 0x00), R(0x2007, 0xAA), R(0x2007, 0xBB)}},
      {"control bit 2 steps by 32", {W(0x2000, 0x04), W(0x2006, 0x20), W(0x2006, 0x00), W(0x2007, 0x11),
                                     W(0x2007, 0x22), W(0x2006, 0x20), W(0x2006, 0x20), R(0x2007, 0x00),
                                     R(0x2007, 0x22)}},
      {"the registers are mirrored every 8 bytes", {W(0x3FFE, 0x00), W(0x2FF6, 0x40), W(0x200F, 0x5A),
                                                    W(0x2006, 0x00), W(0x2006, 0x40), R(0x2007, 0x00),
                                                    R(0x3FFF, 0x5A)}},
      {"the name tables repeat every 0x800", {W(0x2006, 0x20), W(0x2006, 0x10), W(0x2007, 0x77), W(0x2006, 0x28),
                                             W(0x2006, 0x10), R(0x2007, 0x00), R(0x2007, 0x77)}},
      {"the palette reads at once", {W(0x2006, 0x3F), W(0x2006, 0x01), W(0x2007, 0x2C), W(0x2006, 0x3F),
                                     W(0x2006, 0x21), R(0x2007, 0x2C)}},
      {"a status read restarts the address latch", {W(0x2006, 0x12), R(0x2002, 0x00), W(0x2006, 0x00),
                                                    W(0x2006, 0x30), W(0x2007, 0x99), W(0x2006, 0x00),
                                                    W(0x2006, 0x30), R(0x2007, 0x00), R(0x2007, 0x99)}},
      {"the vertical blank flag: off, on, cleared by its read, on again next frame",
       {R(0x2002, 0x00, kBeforeVblank), R(0x2002, 0x80, kInVblank), R(0x2002, 0x00, kInVblank + 4),
        R(0x2002, 0x00, VideoChip::kVblankEnd), R(0x2002, 0x80, VideoChip::kFrameCycles + kInVblank)}},
      {"sprite memory", {W(0x2003, 0x10), W(0x2004, 0x01), W(0x2004, 0x02), W(0x2003, 0x11), R(0x2004, 0x02)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto video = std::make_unique<std::array<uint8_t, kMemorySize>>();
    VideoChip chip(*video);
    for (size_t i = 0; i < c.accesses.size(); ++i) {
      const Access& access = c.accesses[i];
      if (access.write) {
        chip.Write(access.address, access.value, access.at);
      } else {
        EXPECT_EQ(chip.Read(access.address, access.at), access.value) << "access " << i;
      }
    }
  }
}

TEST(VideoChipTest, TheDataPortReachesTheBoardsVideoMemory) {
  auto video = std::make_unique<std::array<uint8_t, kMemorySize>>();
  (*video)[0x1FF0] = 0x42;
  VideoChip chip(*video);
  chip.Write(0x2006, 0x1F, 0);
  chip.Write(0x2006, 0xF0, 0);
  EXPECT_EQ(chip.Read(0x2007, 0), 0x00);  // the buffer's, then 0x1FF0's
  EXPECT_EQ(chip.Read(0x2007, 0), 0x42);
  chip.Write(0x2006, 0x1F, 0);
  chip.Write(0x2006, 0xF0, 0);
  chip.Write(0x2007, 0x24, 0);
  EXPECT_EQ((*video)[0x1FF0], 0x24);
}

TEST(VideoChipTest, SwitchingTheNmiOnInAVerticalBlankRaisesItOnlyWhileTheFlagIsSet) {
  auto video = std::make_unique<std::array<uint8_t, kMemorySize>>();
  VideoChip chip(*video);
  EXPECT_FALSE(chip.Write(0x2000, 0x80, kBeforeVblank));
  chip.Write(0x2000, 0x00, kBeforeVblank);
  EXPECT_TRUE(chip.Write(0x2000, 0x80, kInVblank));
  EXPECT_FALSE(chip.Write(0x2000, 0x80, kInVblank)) << "already on";
  chip.Write(0x2000, 0x00, kInVblank);
  chip.Read(0x2002, kInVblank);
  EXPECT_FALSE(chip.Write(0x2000, 0x80, kInVblank + 1)) << "the flag was read";
}

class ConsoleVideoTest : public BoardBench {};

TEST_F(ConsoleVideoTest, AProgramWaitsForTheVerticalBlankAndCountsItsNmis) {
  LoadProgram(0x8000, {
                          0x2C, 0x02, 0x20,  // 8000 wait: BIT $2002
                          0x10, 0xFB,        // 8003 BPL wait
                          0xA9, 0x80,        // 8005 LDA #$80
                          0x8D, 0x00, 0x20,  // 8007 STA $2000: the NMI on
                          0x4C, 0x0A, 0x80,  // 800A JMP *
                          0xE6, 0x10,        // 800D nmi: INC $10
                          0x40,              // 800F RTI
                      });
  board_->program_memory()[0x7FFA] = 0x0D;
  board_->program_memory()[0x7FFB] = 0x80;
  now_ = 0;
  board_->set_status(0x20);
  board_->PressReset(0);
  // The first vertical blank starts at cycle 27394, about 15.3 ms in: the
  // wait ends there and the NMI is on from then, its first one a frame later.
  Wait(15 * kMillisecond);
  EXPECT_NE(board_->console().cpu().registers().pc, 0x800A);
  Wait(kMillisecond);
  EXPECT_EQ(board_->console().cpu().registers().pc, 0x800A);
  EXPECT_EQ(board_->console().Peek(0x10), 0);
  // A second is 1,789,773 cycles: frames 1 to 59 have begun their vertical
  // blank in it, each with its NMI.
  Wait(1'000 * kMillisecond - now_);
  EXPECT_EQ(board_->console().Peek(0x10), 59);
}

}  // namespace
}  // namespace board
