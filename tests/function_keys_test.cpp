// F1-F6 against the simulated board.
#include <gtest/gtest.h>

#include "tests/scenario.h"

namespace scenario {
namespace {

const std::vector<uint8_t> kMonitorImage = ImageRecord(1, 0x7000, {0x78, 0xD8, 0x4C, 0x02, 0xF0});

std::string PromptRow(platform::Simulation& sim) { return sim.Row(24); }
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The set-status frame with its byte.
std::vector<uint8_t> SetStatusFrame(uint8_t status) { return {0x3A, status, 0x0D}; }

TEST(FunctionKeys, F1WithTheMonitorMissingSaysSoAndLeavesTheStatus) {
  Session session(0x00);
  platform::Simulation& sim = session.sim;
  const std::vector<uint8_t> before = sim.Cells();
  sim.line(0).set_recording(true);
  const std::size_t tones_before = sim.Tones().size();

  session.Press({keys::F(1)});
  EXPECT_EQ(PromptRow(sim), Padded("Can't load the debugger.  Press a key..."));
  EXPECT_EQ(sim.Cursor().row, 24);
  EXPECT_EQ(sim.Cursor().column, 40);
  ASSERT_EQ(sim.Tones().size(), tones_before + 4);  // three tones and off: the beep

  session.Press({keys::ForCharacter(' ')});
  EXPECT_EQ(sim.Cells(), before);
  EXPECT_TRUE(CommandsToBoard(sim).empty());
}

TEST(FunctionKeys, F1LoadsTheMonitorWritesTheStatusAndRestoresTheScreen) {
  Session session(0x23);
  platform::Simulation& sim = session.sim;
  WriteFile(sim.PathOf("QUIVMON.PRG"), kMonitorImage);
  const std::vector<uint8_t> before = sim.Cells();
  const auto cursor = sim.Cursor();
  sim.line(0).set_recording(true);

  sim.Press(keys::F(1));
  sim.RunFor(5 * kMillisecond);
  EXPECT_EQ(PromptRow(sim), Padded("Loading debugger, please wait..."));
  sim.RunFor(500 * kMillisecond);
  EXPECT_EQ(PromptRow(sim), Padded("Nintendo reset needs to be pressed.  Press a key..."));
  // The image is in program memory, and the polled 0x23 was written back as 0x07.
  EXPECT_EQ(sim.board().program_memory()[0xF000], 0x78);
  EXPECT_EQ(sim.board().program_memory()[0xF004], 0xF0);
  EXPECT_EQ(sim.board().status(), 0x07);
  const std::vector<uint8_t> commands = CommandsToBoard(sim);
  const std::vector<uint8_t> expected_tail = SetStatusFrame(0x07);
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(commands.end() - 3, commands.end()), expected_tail);

  // Nothing is polled while the message waits.
  const std::size_t sent = SentToBoard(sim).size();
  sim.RunFor(3 * kSecond);
  EXPECT_EQ(SentToBoard(sim).size(), sent);

  session.Press({keys::kEnter}, 0);
  EXPECT_EQ(sim.Cells(), before);
  EXPECT_EQ(sim.Cursor().row, cursor.row);
  EXPECT_EQ(sim.Cursor().column, cursor.column);
  sim.RunFor(kSecond);
  EXPECT_EQ(StatusText(sim), "Ready to load a program or utility.");
}

TEST(FunctionKeys, UtilityLoadsSetTheirBits) {
  struct Case {
    uint16_t key;
    const char* file;
    uint8_t polled;
    uint8_t written;
    const char* mode;
  };
  const Case cases[] = {
      {keys::F(1), "QUIVMON.PRG", 0x0B, 0x0F, "Ready to load a program or utility."},
      {keys::F(3), "QUIVPIX.PRG", 0x05, 0x41, "In Graphics editor.                "},
      {keys::F(4), "QUIVTON.PRG", 0x14, 0x80, "In sound tool.                     "},
  };
  for (const Case& c : cases) {
    Session session(c.polled);
    WriteFile(session.sim.PathOf(c.file), kMonitorImage);
    session.Press({c.key}, kSecond);
    EXPECT_EQ(session.sim.board().status(), c.written) << c.file;
    session.Press({keys::kEnter}, kSecond);
    EXPECT_EQ(StatusText(session.sim), c.mode) << c.file;
  }
}

TEST(FunctionKeys, AnUploadWhosePollGoesUnansweredFailsAndWritesNoStatus) {
  Session session(0x04);
  platform::Simulation& sim = session.sim;
  WriteFile(sim.PathOf("QUIVPIX.PRG"), kMonitorImage);
  // The board takes the image, then leaves the poll after it unanswered, twice.
  sim.Press(keys::F(3));
  sim.RunFor(10 * kMillisecond);
  ASSERT_EQ(PromptRow(sim), Padded("Loading graphics editor, please wait..."));
  sim.board().faults().DropByte(0, board::ReplyKind::kStatusPoll, 2);
  sim.RunFor(2 * kSecond);
  EXPECT_EQ(PromptRow(sim), Padded("Can't load the graphics program.  Press a key..."));
  EXPECT_EQ(sim.board().status(), 0x04);
}

TEST(FunctionKeys, F6LoadsATypedFileAndMarksTheProgramRunning) {
  Session session(0x05);
  platform::Simulation& sim = session.sim;
  WriteFile(sim.PathOf("game.prg"), ImageRecord(0, 0x0200, {1, 2, 3, 4}));
  session.Press({keys::F(6)});
  EXPECT_EQ(PromptRow(sim).substr(0, 11), "File name? ");
  for (int column = 11; column < 11 + 63; ++column) EXPECT_EQ(sim.Attr(24, column), 0x70);
  session.Type("game.prg");
  EXPECT_EQ(PromptRow(sim).substr(11, 8), "GAME.PRG");
  session.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(PromptRow(sim), Padded("Nintendo reset needs to be pressed.  Press a key..."));
  EXPECT_EQ(sim.board().status(), 0x31);
  EXPECT_EQ(sim.board().program_memory()[0x0203], 4);
  session.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(StatusText(sim), "Running a program, in execution.   ");
}

TEST(FunctionKeys, F6AndF5LoadNothingOnEscOrAnEmptyName) {
  for (uint16_t key : {keys::F(5), keys::F(6)}) {
    for (uint16_t answer : {keys::kEsc, keys::kEnter}) {
      Session session(0x04);
      platform::Simulation& sim = session.sim;
      const std::vector<uint8_t> before = sim.Cells();
      sim.line(0).set_recording(true);
      session.Press({key, answer});
      EXPECT_EQ(sim.Cells(), before);
      EXPECT_TRUE(CommandsToBoard(sim).empty());
      EXPECT_FALSE(sim.Finished());  // Esc in the field does not reach the main loop
    }
  }
}

TEST(FunctionKeys, F6WithAMissingFileSaysSo) {
  Session session(0x04);
  session.Press({keys::F(6)});
  session.Type("nothere.prg");
  session.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(PromptRow(session.sim), Padded("Can't load this file.  Press a key..."));
  EXPECT_EQ(session.sim.board().status(), 0x04);
}

TEST(FunctionKeys, F5LoadsVideoMemoryAndShowsNothing) {
  Session session(0x04);
  platform::Simulation& sim = session.sim;
  WriteFile(sim.PathOf("TILES.VID"), ImageRecord(7, 0x1FF0, std::vector<uint8_t>(16, 0xAB)));
  const std::vector<uint8_t> before = sim.Cells();
  const std::size_t tones_before = sim.Tones().size();
  session.Press({keys::F(5)});
  session.Type("tiles.vid");
  session.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(sim.board().video_memory()[0xFFFF], 0xAB);
  EXPECT_EQ(sim.Cells(), before);
  EXPECT_EQ(sim.Tones().size(), tones_before);
  EXPECT_EQ(sim.board().status(), 0x04);  // neither read nor written
}

TEST(FunctionKeys, F2SendsThePagingFrameThenTheStatusWithBitZeroInverted) {
  struct Case {
    uint8_t status;
    uint8_t paging_command;
    uint8_t written;
  };
  for (const Case& c : {Case{0x04, 0x37, 0x05}, Case{0x05, 0x36, 0x04}}) {
    Session session(c.status);
    session.sim.line(0).set_recording(true);
    session.Press({keys::F(2)});
    const std::vector<uint8_t> expected = {c.paging_command, 0x0D, 0x3A, c.written, 0x0D};
    EXPECT_EQ(CommandsToBoard(session.sim), expected);
    EXPECT_EQ(session.sim.board().paging(), c.paging_command == 0x37);
    session.sim.RunFor(kSecond);
    EXPECT_EQ(PagingWord(session.sim), (c.written & 1) ? "enabled. " : "disabled.");
  }
}

TEST(FunctionKeys, F2TwiceBeforeTheNewStatusIsConfirmedSendsTheSameFramesTwice) {
  Session session(0x04);
  session.sim.line(0).set_recording(true);
  session.Press({keys::F(2), keys::F(2)});
  const std::vector<uint8_t> expected = {0x37, 0x0D, 0x3A, 0x05, 0x0D, 0x37, 0x0D, 0x3A, 0x05, 0x0D};
  EXPECT_EQ(CommandsToBoard(session.sim), expected);
}

TEST(FunctionKeys, ModifiedFunctionKeysGoToTheModeNotTheTable) {
  Session session(0x00);
  WriteFile(session.sim.PathOf("QUIVMON.PRG"), kMonitorImage);
  const std::vector<uint8_t> before = session.sim.Cells();
  session.sim.line(0).set_recording(true);
  session.Press({keys::ShiftF(1), keys::CtrlF(2), keys::AltF(6)});
  EXPECT_EQ(session.sim.Cells(), before);
  EXPECT_TRUE(CommandsToBoard(session.sim).empty());
}

TEST(FunctionKeys, AFunctionKeyWithoutABoardStillRunsAndReportsTheFailure) {
  platform::SimulationSettings silent;
  silent.cables[0] = platform::Cable::kNothing;
  Session session(0x00, silent);
  WriteFile(session.sim.PathOf("QUIVMON.PRG"), kMonitorImage);
  session.Press({keys::F(1)}, 3 * kSecond);
  EXPECT_EQ(PromptRow(session.sim), Padded("Can't load the debugger.  Press a key..."));
}

}  // namespace
}  // namespace scenario
