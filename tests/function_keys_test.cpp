// F1-F6 against the simulated board.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/scenario.h"

namespace scenario {
namespace {

// The record's index 1 and address 0x7000 put the five bytes at 0xF000 through 0xF004 of program
// memory, since 1 * 0x8000 + 0x7000 = 0xF000. Tests that only need some loadable utility reuse it
// under other file names.
const std::vector<uint8_t> kMonitorImage = ImageRecord(1, 0x7000, {0x78, 0xD8, 0x4C, 0x02, 0xF0});

std::string PromptRow(platform::Simulation& sim) { return sim.Row(24); }
// The text must be at most 80 characters: one more and the unsigned subtraction wraps to a huge
// count, and the string constructor throws.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The set-status frame with its byte.
std::vector<uint8_t> SetStatusFrame(uint8_t status) { return {0x3A, status, 0x0D}; }

// No QUIVMON.PRG is written into the simulated directory, so the load fails before anything goes
// to the board.
TEST(FunctionKeys, F1WithTheMonitorMissingSaysSoAndLeavesTheStatus) {
  QuivRun run(0x00);
  platform::Simulation& sim = run.sim;
  const std::vector<uint8_t> before = sim.Cells();
  sim.line(0).set_recording(true);
  const std::size_t tones_before = sim.Tones().size();

  run.Press({keys::F(1)});
  EXPECT_EQ(PromptRow(sim), Padded("Can't load the debugger.  Press a key..."));
  EXPECT_EQ(sim.Cursor().row, 24);
  EXPECT_EQ(sim.Cursor().column, 40);
  ASSERT_EQ(sim.Tones().size(), tones_before + 4);  // three tones and off: the beep

  run.Press({keys::ForCharacter(' ')});
  EXPECT_EQ(sim.Cells(), before);
  EXPECT_TRUE(CommandsToBoard(sim).empty());
}

TEST(FunctionKeys, F1LoadsTheMonitorWritesTheStatusAndRestoresTheScreen) {
  QuivRun run(0x23);
  platform::Simulation& sim = run.sim;
  WriteFile(sim.PathOf("QUIVMON.PRG"), kMonitorImage);
  const std::vector<uint8_t> before = sim.Cells();
  const auto cursor = sim.Cursor();
  sim.line(0).set_recording(true);

  // The key goes straight to the simulation and only 5 ms pass, because the wait message has to be
  // seen before the upload finishes and the reset message replaces it.
  sim.Press(keys::F(1));
  sim.RunFor(5 * kMillisecond);
  EXPECT_EQ(PromptRow(sim), Padded("Loading debugger, please wait..."));
  sim.RunFor(500 * kMillisecond);
  EXPECT_EQ(PromptRow(sim), Padded("Nintendo reset needs to be pressed.  Press a key..."));
  // The image is in program memory, and the polled 0x23 was written back as 0x07.
  EXPECT_EQ(sim.board().program_memory()[0xF000], 0x78);
  EXPECT_EQ(sim.board().program_memory()[0xF004], 0xF0);
  // 0x23 loses bit 5 and gains bit 2, while bits 0 and 1 come through: 0010 0011 becomes 0000
  // 0111.
  EXPECT_EQ(sim.board().status(), 0x07);
  const std::vector<uint8_t> commands = CommandsToBoard(sim);
  const std::vector<uint8_t> expected_tail = SetStatusFrame(0x07);
  // This has to stop the test when it fails, since end() - 3 below would otherwise reach in front
  // of the vector's start.
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(commands.end() - 3, commands.end()), expected_tail);

  // Nothing is polled while the message waits.
  const std::size_t sent = SentToBoard(sim).size();
  sim.RunFor(3 * kSecond);
  EXPECT_EQ(SentToBoard(sim).size(), sent);

  run.Press({keys::kEnter}, 0);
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
  // F1 adds bit 2 to 0x0B and keeps bits 0, 1 and 3: 0x0F. F3 drops bit 2 from 0x05, keeps bit 0
  // and adds bit 6: 0x41. F4 drops bits 4 and 2 from 0x14 and adds bit 7: 0x80. The mode texts are
  // filled with blanks to 35 characters, so leftovers of a longer text would be noticed.
  const Case cases[] = {
      {keys::F(1), "QUIVMON.PRG", 0x0B, 0x0F, "Ready to load a program or utility."},
      {keys::F(3), "QUIVPIX.PRG", 0x05, 0x41, "In Graphics editor.                "},
      {keys::F(4), "QUIVTON.PRG", 0x14, 0x80, "In sound tool.                     "},
  };
  for (const Case& c : cases) {
    QuivRun run(c.polled);
    WriteFile(run.sim.PathOf(c.file), kMonitorImage);
    run.Press({c.key}, kSecond);
    EXPECT_EQ(run.sim.board().status(), c.written) << c.file;
    run.Press({keys::kEnter}, kSecond);
    EXPECT_EQ(StatusText(run.sim), c.mode) << c.file;
  }
}

TEST(FunctionKeys, AnUploadWhosePollGoesUnansweredFailsAndWritesNoStatus) {
  QuivRun run(0x04);
  platform::Simulation& sim = run.sim;
  WriteFile(sim.PathOf("QUIVPIX.PRG"), kMonitorImage);
  // The board takes the image, then leaves the poll after it unanswered, twice.
  sim.Press(keys::F(3));
  // After 10 ms the load has begun but the poll that follows the image is still to come. Setting
  // the fault any earlier could spend its two drops on a routine poll.
  sim.RunFor(10 * kMillisecond);
  ASSERT_EQ(PromptRow(sim), Padded("Loading graphics editor, please wait..."));
  sim.board().faults().DropByte(0, board::ReplyKind::kStatusPoll, 2);
  sim.RunFor(2 * kSecond);
  EXPECT_EQ(PromptRow(sim), Padded("Can't load the graphics program.  Press a key..."));
  EXPECT_EQ(sim.board().status(), 0x04);
}

TEST(FunctionKeys, F6LoadsATypedFileAndMarksTheProgramRunning) {
  QuivRun run(0x05);
  platform::Simulation& sim = run.sim;
  WriteFile(sim.PathOf("game.prg"), ImageRecord(0, 0x0200, {1, 2, 3, 4}));
  run.Press({keys::F(6)});
  EXPECT_EQ(PromptRow(sim).substr(0, 11), "File name? ");
  // The prompt takes columns 0 to 10, and the 63 cells after it, 11 to 73, are the input field in
  // reverse video, attribute 0x70.
  for (int column = 11; column < 11 + 63; ++column) EXPECT_EQ(sim.Attr(24, column), 0x70);
  run.Type("game.prg");
  // Input is shown in upper case while the file on disk is lower case, so the load below also
  // depends on the lookup ignoring case.
  EXPECT_EQ(PromptRow(sim).substr(11, 8), "GAME.PRG");
  run.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(PromptRow(sim), Padded("Nintendo reset needs to be pressed.  Press a key..."));
  // 0x05 drops bit 2, keeps bit 0 and gains bits 4 and 5: 0x31.
  EXPECT_EQ(sim.board().status(), 0x31);
  EXPECT_EQ(sim.board().program_memory()[0x0203], 4);
  run.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(StatusText(sim), "Running a program, in execution.   ");
}

// 64 keys at once, four times what the BIOS buffer holds: none is lost.
TEST(FunctionKeys, APathPastedWholeAtTheFileNamePromptLoads) {
  QuivRun run(0x05);
  platform::Simulation& sim = run.sim;
  // 54 letters and the 9 characters of /game.prg make 63, exactly the width of the input field;
  // the carriage return is the 64th key.
  const std::string directory(54, 'd');
  const std::string path = directory + "/game.prg";
  ASSERT_EQ(path.size(), 63u);
  std::filesystem::create_directory(sim.PathOf(directory));
  WriteFile(sim.PathOf(path), ImageRecord(0, 0x0200, {1, 2, 3, 4}));
  run.Press({keys::F(6)});
  sim.Paste(path + "\r");
  sim.RunFor(kSecond);
  EXPECT_EQ(PromptRow(sim), Padded("Nintendo reset needs to be pressed.  Press a key..."));
  EXPECT_EQ(sim.board().program_memory()[0x0203], 4);
}

TEST(FunctionKeys, F6AndF5LoadNothingOnEscOrAnEmptyName) {
  for (uint16_t key : {keys::F(5), keys::F(6)}) {
    for (uint16_t answer : {keys::kEsc, keys::kEnter}) {
      QuivRun run(0x04);
      platform::Simulation& sim = run.sim;
      const std::vector<uint8_t> before = sim.Cells();
      sim.line(0).set_recording(true);
      run.Press({key, answer});
      EXPECT_EQ(sim.Cells(), before);
      EXPECT_TRUE(CommandsToBoard(sim).empty());
      EXPECT_FALSE(sim.Finished());  // Esc in the field does not reach the main loop
    }
  }
}

TEST(FunctionKeys, F6AndF5SayWhyAFileDidNotLoadAndNeverPickOneOfTwo) {
  struct Case {
    const char* what;
    uint16_t key;
    std::vector<std::string> files;  // each holding a record of its own index at 0x0200
    const char* message;             // nullptr: loaded
    uint8_t loaded;                  // program memory 0x0200 afterwards, for F6
  };
  // The prompt turns what is typed into upper case, so the exact match is AMB.PRG, the second
  // file, whose byte is 2. Without an exact match a single file in another case is taken, and two
  // are refused.
  const Case cases[] = {
      {"a missing file", keys::F(6), {}, "Can't load this file.", 0},
      {"two that differ only in case", keys::F(6), {"amb.prg", "Amb.Prg"},
       "More than one file has this name in different letter case.", 0},
      {"two that differ only in case, F5", keys::F(5), {"amb.prg", "Amb.Prg"},
       "More than one file has this name in different letter case.", 0},
      {"the one spelt as typed wins", keys::F(6), {"amb.prg", "AMB.PRG", "Amb.Prg"}, nullptr, 2},
      {"one in another case loads", keys::F(6), {"amb.prg"}, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuivRun run(0x04);
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      // File i holds the byte i + 1, so the byte in memory tells which file was loaded, and 0
      // means none. The names must stay separate files, which takes a file system that
      // distinguishes case.
      WriteFile(run.sim.PathOf(c.files[i]), ImageRecord(0, 0x0200, {static_cast<uint8_t>(i + 1)}));
    }
    run.Press({c.key});
    run.Type("amb.prg");
    run.Press({keys::kEnter}, kSecond);
    if (c.message != nullptr) {
      EXPECT_EQ(PromptRow(run.sim), Padded(std::string(c.message) + "  Press a key..."));
      EXPECT_EQ(run.sim.board().status(), 0x04);
    } else {
      EXPECT_EQ(PromptRow(run.sim), Padded("Nintendo reset needs to be pressed.  Press a key..."));
    }
    EXPECT_EQ(run.sim.board().program_memory()[0x0200], c.loaded);
  }
}

TEST(FunctionKeys, F5LoadsVideoMemoryAndShowsNothing) {
  QuivRun run(0x04);
  platform::Simulation& sim = run.sim;
  // Index 7 at 0x1FF0 puts the 16 bytes at 0xFFF0 to 0xFFFF of video memory, since 7 * 0x2000 +
  // 0x1FF0 = 0xFFF0. The last of them is the one checked.
  WriteFile(sim.PathOf("TILES.VID"), ImageRecord(7, 0x1FF0, std::vector<uint8_t>(16, 0xAB)));
  const std::vector<uint8_t> before = sim.Cells();
  const std::size_t tones_before = sim.Tones().size();
  run.Press({keys::F(5)});
  run.Type("tiles.vid");
  run.Press({keys::kEnter}, kSecond);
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
  // Bit 0 of the new status picks the command: 0x04 becomes 0x05 and goes with 0x37, paging on;
  // 0x05 becomes 0x04 and goes with 0x36, paging off.
  for (const Case& c : {Case{0x04, 0x37, 0x05}, Case{0x05, 0x36, 0x04}}) {
    QuivRun run(c.status);
    run.sim.line(0).set_recording(true);
    run.Press({keys::F(2)});
    const std::vector<uint8_t> expected = {c.paging_command, 0x0D, 0x3A, c.written, 0x0D};
    EXPECT_EQ(CommandsToBoard(run.sim), expected);
    EXPECT_EQ(run.sim.board().paging(), c.paging_command == 0x37);
    run.sim.RunFor(kSecond);
    EXPECT_EQ(PagingWord(run.sim), (c.written & 1) ? "enabled. " : "disabled.");
  }
}

// The new status is computed from the last one polled, not the last one written. Both presses
// still see 0x04, so both write 0x05 and the second does not switch paging back.
TEST(FunctionKeys, F2TwiceBeforeTheNewStatusIsConfirmedSendsTheSameFramesTwice) {
  QuivRun run(0x04);
  run.sim.line(0).set_recording(true);
  run.Press({keys::F(2), keys::F(2)});
  const std::vector<uint8_t> expected = {0x37, 0x0D, 0x3A, 0x05, 0x0D, 0x37, 0x0D, 0x3A, 0x05, 0x0D};
  EXPECT_EQ(CommandsToBoard(run.sim), expected);
}

TEST(FunctionKeys, ModifiedFunctionKeysGoToTheModeNotTheTable) {
  QuivRun run(0x00);
  // The monitor file is present so that Shift-F1 taken for F1 would load it and show up in both
  // the screen and the commands.
  WriteFile(run.sim.PathOf("QUIVMON.PRG"), kMonitorImage);
  const std::vector<uint8_t> before = run.sim.Cells();
  run.sim.line(0).set_recording(true);
  run.Press({keys::ShiftF(1), keys::CtrlF(2), keys::AltF(6)});
  EXPECT_EQ(run.sim.Cells(), before);
  EXPECT_TRUE(CommandsToBoard(run.sim).empty());
}

TEST(FunctionKeys, AFunctionKeyWithoutABoardStillRunsAndReportsTheFailure) {
  platform::SimulationSettings silent;
  silent.cables[0] = platform::Cable::kNothing;
  QuivRun run(0x00, silent);
  // With the file in place, the failure comes from the board that does not answer, yet it is
  // reported with the same message as a missing file.
  WriteFile(run.sim.PathOf("QUIVMON.PRG"), kMonitorImage);
  run.Press({keys::F(1)}, 3 * kSecond);
  EXPECT_EQ(PromptRow(run.sim), Padded("Can't load the debugger.  Press a key..."));
}

}  // namespace
}  // namespace scenario
