#include "console/screen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/main_screen.h"

namespace console {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { screen.SetVideoMode(); }

  std::string RowText(int row) {
    std::string text;
    for (int c = 0; c < kColumns; ++c) text += static_cast<char>(*screen.Cell(Pos(row, c)));
    return text;
  }
  uint8_t AttrAt(int row, int column) { return screen.Cell(Pos(row, column))[1]; }

  platform::VirtualClock clock;
  platform::Pc pc{clock, {}};
  Screen screen{pc};
};

TEST_F(ScreenTest, WriteCharAdvancesAndWraps) {
  struct Case {
    ScreenPos at;
    ScreenPos next;
  };
  for (const Case& c : {Case{Pos(5, 10), Pos(5, 11)}, Case{Pos(5, 79), Pos(6, 0)}, Case{Pos(24, 79), Pos(0, 0)}}) {
    EXPECT_EQ(screen.WriteChar(c.at, 'x'), c.next) << std::hex << c.at;
    EXPECT_EQ(*screen.Cell(c.at), 'x');
  }
}

TEST_F(ScreenTest, WriteCharLeavesTheAttribute) {
  screen.Cell(Pos(3, 3))[1] = AttrReverse;
  screen.WriteChar(Pos(3, 3), 'Q');
  EXPECT_EQ(AttrAt(3, 3), AttrReverse);
}

TEST_F(ScreenTest, HexDigitsAreUpperCaseHighNibbleFirst) {
  ScreenPos next = screen.WriteHexByte(Pos(1, 0), 0x0A);
  next = screen.WriteHexWord(next, 0x7FE0);
  EXPECT_EQ(next, Pos(1, 6));
  EXPECT_EQ(RowText(1).substr(0, 6), "0A7FE0");
  screen.WriteHexWord(Pos(2, 0), 0x09BF);
  EXPECT_EQ(RowText(2).substr(0, 4), "09BF");
}

TEST_F(ScreenTest, FillRectWritesBothBytesOfExactlyItsCells) {
  screen.WriteString(Pos(4, 0), std::string(80, '#').c_str());
  screen.WriteString(Pos(5, 0), std::string(80, '#').c_str());
  // Each row runs on into the next one: no clipping, 160 bytes from row start to row start.
  screen.FillRect(Pos(4, 78), 3, 2, AttrReverse);
  EXPECT_EQ(RowText(4), std::string(78, '#') + "  ");
  EXPECT_EQ(RowText(5), " " + std::string(77, '#') + "  ");
  EXPECT_EQ(AttrAt(4, 77), AttrNormal);
  EXPECT_EQ(AttrAt(4, 78), AttrReverse);
  EXPECT_EQ(AttrAt(5, 0), AttrReverse);
  EXPECT_EQ(AttrAt(5, 3), AttrNormal);
}

TEST_F(ScreenTest, FillRectOfNoWidthOrNoRowsChangesNothing) {
  std::array<uint8_t, kCells * 2> before;
  std::memcpy(before.data(), screen.Cell(0), before.size());
  screen.FillRect(Pos(3, 3), 0, 5, AttrReverse);
  screen.FillRect(Pos(3, 3), 5, 0, AttrReverse);
  EXPECT_EQ(std::memcmp(before.data(), screen.Cell(0), before.size()), 0);
}

TEST_F(ScreenTest, RestoreScreenBringsBackEveryCellAndTheCursor) {
  DrawMainScreen(screen);
  screen.SetCursor(Pos(20, 7));
  std::array<uint8_t, kCells * 2> before;
  std::memcpy(before.data(), screen.Cell(0), before.size());

  screen.SaveScreen();
  screen.FillRect(Pos(24, 0), 80, 1, AttrNormal);
  screen.WriteString(Pos(24, 0), "Can't load this file.  Press a key...");
  screen.SetCursor(Pos(24, 37));
  screen.RestoreScreen();

  EXPECT_EQ(std::memcmp(before.data(), screen.Cell(0), before.size()), 0);
  auto cursor = pc.bios.GetCursorPosition();
  EXPECT_EQ(cursor.row, 20);
  EXPECT_EQ(cursor.column, 7);
}

TEST(ScreenMode, MonochromeOnlyWhenTheBiosReportsModeSeven) {
  struct Case {
    uint8_t bios_mode;
    uint8_t mode;
    uint16_t segment;
  };
  for (const Case& c : {Case{7, 7, 0xB000}, Case{3, 3, 0xB800}, Case{1, 3, 0xB800}, Case{0x13, 3, 0xB800}}) {
    platform::VirtualClock clock;
    platform::Pc pc(clock, {});
    *pc.machine.At(0x40, 0x49) = c.bios_mode;
    Screen screen(pc);
    screen.SetVideoMode();
    EXPECT_EQ(pc.bios.video_mode(), c.mode);
    EXPECT_EQ(screen.VideoSegment(), c.segment);
    EXPECT_EQ(screen.Cell(0), pc.machine.At(c.segment, 0));
  }
}

}  // namespace
}  // namespace console
