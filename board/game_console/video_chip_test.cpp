#include "board/game_console/video_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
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

class ConsoleVideoTest : public BoardBench {
 protected:
  // The program takes the console at a reset at time 0, with its NMI handler
  // at `nmi` when it has one.
  void RunFromReset(std::optional<uint16_t> nmi = std::nullopt) {
    if (nmi) {
      board_->program_memory()[0x7FFA] = static_cast<uint8_t>(*nmi);
      board_->program_memory()[0x7FFB] = static_cast<uint8_t>(*nmi >> 8);
    }
    now_ = 0;
    board_->set_status(0x20);
    board_->PressReset(0);
  }
};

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
  RunFromReset(0x800D);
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

// A chip set up in frame 0's vertical blank, its frame 1 then drawn from
// what the tests give it: tiles in the pattern table, the name table, the
// sprites and the mask.
class VideoFrameTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kSetUp = kInVblank;
  static constexpr uint64_t kFrame1 = VideoChip::kFrameCycles;

  // The cycle at which dot `dot` of line `line` of frame 1 is drawn.
  static uint64_t DotCycle(int line, int dot) {
    return kFrame1 + static_cast<uint64_t>(line * VideoChip::kDotsPerLine + dot + 2) / 3;
  }

  void Tile(uint8_t tile, const std::array<uint8_t, 16>& planes) {
    for (size_t i = 0; i < planes.size(); ++i) (*video_)[tile * 16u + i] = planes[i];
  }
  void Store(uint16_t address, const std::vector<uint8_t>& bytes) {
    chip_.Write(0x2006, static_cast<uint8_t>(address >> 8), kSetUp);
    chip_.Write(0x2006, static_cast<uint8_t>(address), kSetUp);
    for (uint8_t byte : bytes) chip_.Write(0x2007, byte, kSetUp);
  }
  void FillNameTable(uint8_t tile) { Store(0x2000, std::vector<uint8_t>(960, tile)); }
  void Sprite(uint8_t number, uint8_t y, uint8_t tile, uint8_t attributes, uint8_t x) {
    chip_.Write(0x2003, static_cast<uint8_t>(number * 4), kSetUp);
    for (uint8_t byte : {y, tile, attributes, x}) chip_.Write(0x2004, byte, kSetUp);
  }
  void HideSprites() {
    chip_.Write(0x2003, 0, kSetUp);
    for (int i = 0; i < 256; ++i) chip_.Write(0x2004, 0xFF, kSetUp);
  }
  void Show(uint8_t mask) {
    chip_.Write(0x2006, 0x00, kSetUp);  // the address back to the top left, as the reload finds it
    chip_.Write(0x2006, 0x00, kSetUp);
    chip_.Write(0x2001, mask, kSetUp);
  }

  static constexpr std::array<uint8_t, 16> kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static constexpr std::array<uint8_t, 16> kRightHalf = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
  std::unique_ptr<std::array<uint8_t, kMemorySize>> video_ = std::make_unique<std::array<uint8_t, kMemorySize>>();
  VideoChip chip_{*video_};
};

TEST_F(VideoFrameTest, SpriteZeroHitsAtItsFirstOpaqueDotOverTheBackground) {
  struct Case {
    std::string what;
    uint8_t background_tile;  // 1 solid, 0 empty
    uint8_t sprite_tile;      // 1 solid, 2 its right half
    uint8_t attributes;
    uint8_t x;
    uint8_t mask;
    int hit_x;  // on line 30 (the sprite's Y 29 + 1), -1 for none
  };
  const std::vector<Case> cases = {
      {"its first dot", 1, 1, 0x00, 100, 0x1E, 100},
      {"its left half transparent: where its dots begin", 1, 2, 0x00, 100, 0x1E, 104},
      {"flipped, its opaque half first", 1, 2, 0x40, 100, 0x1E, 100},
      {"behind the background it still hits", 1, 1, 0x20, 100, 0x1E, 100},
      {"the leftmost 8 dots clipped: from dot 8", 1, 1, 0x00, 2, 0x18, 8},
      {"the leftmost 8 dots shown: at once", 1, 1, 0x00, 2, 0x1E, 2},
      {"never at x 255", 1, 1, 0x00, 255, 0x1E, -1},
      {"not over a transparent background", 0, 1, 0x00, 100, 0x1E, -1},
      {"not with the background off", 1, 1, 0x00, 100, 0x16, -1},
      {"not with the sprites off", 1, 1, 0x00, 100, 0x0E, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    video_->fill(0);
    chip_ = VideoChip(*video_);
    Tile(1, kSolid);
    Tile(2, kRightHalf);
    FillNameTable(c.background_tile);
    HideSprites();
    Sprite(0, 29, c.sprite_tile, c.attributes, c.x);
    Show(c.mask);
    if (c.hit_x < 0) {
      EXPECT_EQ(chip_.Read(0x2002, DotCycle(239, 0)) & 0x40, 0);
      continue;
    }
    const uint64_t hit = DotCycle(30, c.hit_x + 1);
    EXPECT_EQ(chip_.Read(0x2002, hit - 1) & 0x40, 0) << "before its dot";
    EXPECT_EQ(chip_.Read(0x2002, hit) & 0x40, 0x40) << "at its dot";
    EXPECT_EQ(chip_.Read(0x2002, kFrame1 + VideoChip::kVblankStart) & 0x40, 0x40) << "until the blank ends";
    EXPECT_EQ(chip_.Read(0x2002, kFrame1 + VideoChip::kVblankEnd) & 0x40, 0) << "cleared at its end";
  }
}

TEST_F(VideoFrameTest, TheSpriteOverflowIsFoundAsTheChipFindsIt) {
  struct Case {
    std::string what;
    std::vector<std::array<uint8_t, 4>> sprites;  // from sprite 0, the rest hidden
    bool overflow;
  };
  const std::array<uint8_t, 4> on_line = {50, 0xFF, 0xFF, 0xFF};
  const std::vector<std::array<uint8_t, 4>> eight(8, on_line);
  auto with = [&](std::vector<std::array<uint8_t, 4>> more) {
    std::vector<std::array<uint8_t, 4>> all = eight;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::vector<Case> cases = {
      {"eight on a line: none", eight, false},
      {"a ninth", with({on_line}), true},
      {"a ninth further on", with({{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF},
                                   {0xFF, 0xFF, 0xFF, 0xFF}, on_line}),
       true},
      {"a miss makes the chip read the next sprite's tile as its Y: a false one",
       with({{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 50, 0xFF, 0xFF}}), true},
      {"and a ninth it then misses", with({{0xFF, 0xFF, 0xFF, 0xFF}, {50, 0xFF, 0xFF, 0xFF}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    video_->fill(0);
    chip_ = VideoChip(*video_);
    HideSprites();
    for (size_t i = 0; i < c.sprites.size(); ++i) {
      const std::array<uint8_t, 4>& sprite = c.sprites[i];
      Sprite(static_cast<uint8_t>(i), sprite[0], sprite[1], sprite[2], sprite[3]);
    }
    Show(0x18);
    EXPECT_EQ(chip_.Read(0x2002, DotCycle(50, 0)) & 0x20, 0) << "before the line that finds them";
    EXPECT_EQ(chip_.Read(0x2002, DotCycle(51, 0)) & 0x20, c.overflow ? 0x20 : 0);
  }
}

TEST_F(VideoFrameTest, TheScrollMovesTheBackgroundAndAStillShowsTheRegisters) {
  Tile(1, kSolid);
  Store(0x3F00, {0x0F, 0x16});
  Store(0x2000, {1});        // one tile at the top left of table 0
  Store(0x2400 + 31, {1});   // and one at the top right of table 1
  HideSprites();
  chip_.Write(0x2000, 0x00, kSetUp);  // scrolled within table 0
  chip_.Write(0x2005, 0x03, kSetUp);  // 3 dots to the left
  chip_.Write(0x2005, 0x00, kSetUp);
  chip_.Write(0x2001, 0x0A, kSetUp);
  Picture still{};
  chip_.DrawStill(still);
  auto row = [&](size_t line, size_t from, size_t count) {
    return std::vector<uint8_t>(still.begin() + static_cast<long>(line * kPictureWidth + from),
                                still.begin() + static_cast<long>(line * kPictureWidth + from + count));
  };
  EXPECT_EQ(row(0, 0, 6), (std::vector<uint8_t>{0x16, 0x16, 0x16, 0x16, 0x16, 0x0F}));
  EXPECT_EQ(row(7, 0, 6), (std::vector<uint8_t>{0x16, 0x16, 0x16, 0x16, 0x16, 0x0F}));
  EXPECT_EQ(row(8, 0, 1), (std::vector<uint8_t>{0x0F}));
  // Table 0's empty last column, then table 1's empty first one.
  EXPECT_EQ(row(0, 245, 11), (std::vector<uint8_t>(11, 0x0F)));
  chip_.Write(0x2000, 0x01, kSetUp);  // from table 1: its last column's tile 3 dots to the left
  chip_.DrawStill(still);
  EXPECT_EQ(row(0, 245, 8), (std::vector<uint8_t>(8, 0x16)));
  EXPECT_EQ(row(0, 0, 1), (std::vector<uint8_t>{0x0F}));
}

TEST_F(VideoFrameTest, SpritesShowInTheirPriorityEightToALine) {
  struct Case {
    std::string what;
    uint8_t control;
    std::vector<std::array<uint8_t, 4>> sprites;  // Y, tile, attributes, X from sprite 0
    size_t line;
    std::vector<uint8_t> dots;  // from x 0
  };
  // Tile 1 solid in colour 1, tile 2 in colour 2; sprite palettes 0 (0x11,
  // 0x12) and 1 (0x21, 0x22); the background's tile 0 is empty: backdrop 0x0F.
  // Sprites at Y 9 show on lines 10-17.
  const std::vector<Case> cases = {
      {"the lower number in front", 0x00, {{9, 1, 0x00, 2}, {9, 2, 0x01, 0}}, 10,
       {0x22, 0x22, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0F}},
      {"eight to a line: the ninth not drawn", 0x00,
       {{9, 1, 0, 0}, {9, 1, 0, 1}, {9, 1, 0, 2}, {9, 1, 0, 3}, {9, 1, 0, 4}, {9, 1, 0, 5}, {9, 1, 0, 6},
        {9, 1, 0, 7}, {9, 2, 1, 20}},
       10, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0F, 0x0F,
            0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
      {"the ninth is drawn on a line of its own", 0x00,
       {{9, 1, 0, 0}, {9, 1, 0, 1}, {9, 1, 0, 2}, {9, 1, 0, 3}, {9, 1, 0, 4}, {9, 1, 0, 5}, {9, 1, 0, 6},
        {9, 1, 0, 7}, {12, 2, 1, 20}},
       19, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
            0x0F, 0x0F, 0x0F, 0x22, 0x22}},
      {"8x16: the odd tile's table, its second tile below", 0x20, {{9, 1, 0x00, 0}}, 18,
       {0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x0F}},
      {"8x16 flipped: the second tile on top", 0x20, {{9, 1, 0x80, 0}}, 10,
       {0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0x0F}},
      {"no sprites above their line", 0x00, {{9, 1, 0x00, 0}}, 9, {0x0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    video_->fill(0);
    chip_ = VideoChip(*video_);
    Tile(1, kSolid);
    Tile(2, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // For 8x16 sprite tile 1: table 0x1000, its tile 0 empty above, tile 1 in colour 2 below.
    std::fill(video_->begin() + 0x1018, video_->begin() + 0x1020, 0xFF);
    Store(0x3F00, {0x0F});
    Store(0x3F11, {0x11, 0x12});
    Store(0x3F15, {0x21, 0x22});
    HideSprites();
    for (size_t i = 0; i < c.sprites.size(); ++i) {
      const std::array<uint8_t, 4>& sprite = c.sprites[i];
      Sprite(static_cast<uint8_t>(i), sprite[0], sprite[1], sprite[2], sprite[3]);
    }
    chip_.Write(0x2000, c.control, kSetUp);
    Show(0x1E);
    Picture still{};
    chip_.DrawStill(still);
    const auto row = still.begin() + static_cast<long>(c.line * kPictureWidth);
    EXPECT_EQ(std::vector<uint8_t>(row, row + static_cast<long>(c.dots.size())), c.dots);
  }
}

// The program assembled from test_programs/split_screen.s: its picture
// compared dot by dot with what its tiles make, by hand.
TEST_F(ConsoleVideoTest, AProgramThatSplitsOnSpriteZeroRunsOnAndShowsItsPicture) {
  std::ifstream file(QUIV_SPLIT_SCREEN_PROGRAM, std::ios::binary);
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(image.size(), 0x8000u);
  std::copy(image.begin(), image.end(), board_->program_memory().begin());
  RunFromReset();
  Wait(200 * kMillisecond);
  const uint8_t splits = board_->console().Peek(0x10);
  EXPECT_GE(splits, 8) << "a frame with its split in nearly every frame";
  Wait(100 * kMillisecond);
  EXPECT_GE(board_->console().Peek(0x10) - splits, 5);

  board_->console().WatchPicture();
  Picture picture{};
  EXPECT_FALSE(board_->console().TakePicture(picture)) << "not before its frame is drawn";
  Wait(40 * kMillisecond);
  ASSERT_TRUE(board_->console().TakePicture(picture));
  // Backdrop, background palette 0 (1 r, 2 g, 3 w), sprite 0's colour 3 (p),
  // sprite 1's (G, behind the background).
  const std::vector<std::string> expected = {
      "rrrr..rrggwwrrrrrrrr....",
      "...r..rrggwwr......r....",
      "ww.r..rrggppp.wwww.r....",
      "gw.r..rrggppp.wggw.r....",
      "gw.r..rrggppp.wggw.r....",
      "ww.r..rrggwwr.wwww.r....",
      "...r..rrggwwr......r....",
      "rrrr..rrggwwrrrrrrrr....",
      "ggww....................",
      "ggwwG...................",
      "ggwwG...................",
      "ggwwG...................",
      "ggww....................",
  };
  auto colour = [](char dot) -> uint8_t {
    switch (dot) {
      case 'r': return 0x16;
      case 'g': return 0x2A;
      case 'w': return 0x30;
      case 'p': return 0x14;
      case 'G': return 0x19;
      default: return 0x0F;
    }
  };
  for (size_t line = 0; line < expected.size(); ++line) {
    for (size_t x = 0; x < expected[line].size(); ++x) {
      EXPECT_EQ(picture[line * kPictureWidth + x], colour(expected[line][x])) << "line " << line << " dot " << x;
    }
  }
  EXPECT_EQ(picture[200 * kPictureWidth + 200], 0x0F);
}

TEST_F(ConsoleVideoTest, TheResetButtonTurnsTheNmiAndThePictureOff) {
  std::ifstream file(QUIV_SPLIT_SCREEN_PROGRAM, std::ios::binary);
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(image.size(), 0x8000u);
  std::copy(image.begin(), image.end(), board_->program_memory().begin());
  RunFromReset();
  Wait(200 * kMillisecond);
  // Its reset vector now jumps to itself: after the reset nothing turns the chip back on.
  board_->program_memory()[0x7FFC] = 0x00;
  board_->program_memory()[0x7FFD] = 0x90;
  board_->program_memory()[0x1000] = 0x4C;  // 9000 JMP 9000
  board_->program_memory()[0x1001] = 0x00;
  board_->program_memory()[0x1002] = 0x90;
  board_->PressReset(now_);
  Wait(100 * kMillisecond);
  EXPECT_EQ(board_->console().cpu().registers().pc, 0x9000) << "no NMI took it away";
  board_->console().WatchPicture();
  Wait(40 * kMillisecond);
  Picture picture{};
  ASSERT_TRUE(board_->console().TakePicture(picture));
  EXPECT_EQ(std::count(picture.begin(), picture.end(), 0x0F), static_cast<long>(picture.size())) << "the backdrop only";
}

TEST_F(ConsoleVideoTest, ADummyReadOfTheStatusClearsTheVerticalBlankFlag) {
  struct Case {
    std::string what;
    uint8_t base_low;  // LDA $3Fxx,X with X = 8, in the NMI
    uint8_t flag_after;
  };
  const std::vector<Case> cases = {
      {"LDA $3FFA,X crosses into 4002: its dummy read at 3F02 is the status", 0xFA, 0x00},
      {"LDA $3FF0,X stays at 3FF8: no dummy read", 0xF0, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_ = std::make_unique<Board>();
    // The NMI comes at the blank's start, its flag still unread.
    LoadProgram(0x8000, {
                            0xA9, 0x80,              // 8000 LDA #$80
                            0x8D, 0x00, 0x20,        // 8002 STA $2000: the NMI on
                            0x4C, 0x05, 0x80,        // 8005 JMP *
                            0xA2, 0x08,              // 8008 nmi: LDX #8
                            0xBD, c.base_low, 0x3F,  // 800A LDA $3Fxx,X
                            0xAD, 0x02, 0x20,        // 800D LDA $2002
                            0x85, 0x10,              // 8010 STA $10
                            0xA9, 0x00,              // 8012 LDA #0
                            0x8D, 0x00, 0x20,        // 8014 STA $2000: the NMI off
                            0x40,                    // 8017 RTI
                        });
    RunFromReset(0x8008);
    Wait(100 * kMillisecond);
    EXPECT_EQ(board_->console().cpu().registers().pc, 0x8005);
    EXPECT_EQ(board_->console().Peek(0x10) & 0x80, c.flag_after);
  }
}

// A write that raises the NMI (switching it on in a vertical blank whose
// flag is unread) comes in the write's own last cycle: the chip carries out
// one more instruction before it takes it.
TEST_F(ConsoleVideoTest, AnNmiRaisedByAWriteIsTakenBehindTheNextInstruction) {
  LoadProgram(0x8000, {
                          0x2C, 0x02, 0x20,  // 8000 wait: BIT $2002, the first blank's flag read
                          0x10, 0xFB,        // 8003 BPL wait
                          0xA0, 0x18,        // 8005 LDY #24: 24 x 1286 cycles, into the next blank
                          0xA2, 0x00,        // 8007 outer: LDX #0
                          0xCA,              // 8009 inner: DEX
                          0xD0, 0xFD,        // 800A BNE inner
                          0x88,              // 800C DEY
                          0xD0, 0xF8,        // 800D BNE outer
                          0xA9, 0x80,        // 800F LDA #$80
                          0x8D, 0x00, 0x20,  // 8011 STA $2000: the NMI on, the flag set
                          0xE8,              // 8014 INX
                          0xE8,              // 8015 INX
                          0x4C, 0x16, 0x80,  // 8016 JMP *
                          0x86, 0x10,        // 8019 nmi: STX $10
                          0xA9, 0x00,        // 801B LDA #0
                          0x8D, 0x00, 0x20,  // 801D STA $2000: the NMI off
                          0x40,              // 8020 RTI
                      });
  RunFromReset(0x8019);
  Wait(100 * kMillisecond);
  EXPECT_EQ(board_->console().cpu().registers().pc, 0x8016);
  EXPECT_EQ(board_->console().cpu().registers().x, 2);
  EXPECT_EQ(board_->console().Peek(0x10), 1) << "the NMI behind the first INX";
}

}  // namespace
}  // namespace board
