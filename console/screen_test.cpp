/*
 * Checks the screen primitives by writing through Screen and comparing the bytes in the simulated
 * machine's video memory. The edges get most of the attention: the ends of a row and of the
 * screen, a position below the last row, and rectangles that are empty or run past column 79. The
 * fixture sets the video mode first, so its tests start on a cleared screen with the segment
 * already chosen.
 */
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

// Three steps: to the next column, to the next row, and from the last cell back to the first. The
// character must land at the old position, not at the one returned.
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

// A string goes on cell after cell as its characters one by one would, across
// the end of a row and of the screen, and from a position off the screen.
TEST_F(ScreenTest, WriteStringGoesOnAsItsCharactersOneByOneWould) {
  struct Case {
    const char* what;
    ScreenPos at;
    const char* text;
  };
  // Across the end of the screen, w, x and y fill columns 77 to 79 of row 24, z and ! go to the
  // top row, and the next position is Pos(0, 2). From Pos(25, 78), only p lands in row 25; q goes
  // to Pos(0, 79) and r to Pos(1, 0).
  const Case cases[] = {
      {"within a row", Pos(22, 20), "disabled."},
      {"across the end of a row", Pos(5, 76), "abcdefgh"},
      {"across the end of the screen", Pos(24, 77), "wxyz!"},
      {"nothing", Pos(3, 3), ""},
      {"from the row below the screen", Pos(25, 78), "pqr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two separate machines, since both ways of writing use the same cells and would otherwise
    // hide each other's mistakes.
    platform::VirtualClock clocks[2];
    platform::Pc pcs[2] = {{clocks[0], {}}, {clocks[1], {}}};
    Screen by_string{pcs[0]};
    Screen one_by_one{pcs[1]};
    by_string.SetVideoMode();
    one_by_one.SetVideoMode();
    ScreenPos expected_next = c.at;
    for (const char* p = c.text; *p != '\0'; ++p) expected_next = one_by_one.WriteChar(expected_next, static_cast<uint8_t>(*p));

    EXPECT_EQ(by_string.WriteString(c.at, c.text), expected_next);
    // The row below the screen lies in video memory too.
    EXPECT_EQ(std::memcmp(by_string.Cell(0), one_by_one.Cell(0), (kCells + kColumns) * 2), 0);
  }
}

// Text written over a reverse-video bar relies on this to stay reverse.
TEST_F(ScreenTest, WriteCharLeavesTheAttribute) {
  screen.Cell(Pos(3, 3))[1] = AttrReverse;
  screen.WriteChar(Pos(3, 3), 'Q');
  EXPECT_EQ(AttrAt(3, 3), AttrReverse);
}

// The byte takes two columns and the word four, so the chained position ends at column 6. The
// values cover both sides of the step from 9 to A.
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

// Overwrites characters, attributes and the cursor as a dialog on row 24 does, so a restore that
// missed one of them would show.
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

// Builds its own machine for each case, because the mode byte has to be set before SetVideoMode
// reads it. Modes 1 and 0x13 both end as mode 3, so only 7 is kept as it is.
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
