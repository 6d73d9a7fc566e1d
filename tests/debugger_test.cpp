// The debug command line in the whole program: editing the line, the lines
// answered without the board, and the board or the monitor failing a command.
#include <gtest/gtest.h>

#include <array>

#include "test_support/debug_scenario.h"

namespace scenario {
namespace {

using Rows = std::vector<std::string>;

constexpr const char* kNotCommunicating = "The debugger board isn't communicating.";
constexpr const char* kNoResponse = "The debug software in the machine didn't respond.";

TEST(DebugCommandLine, ReadyShowsAPromptOnAClearWorkArea) {
  DebugRun run;
  Rows rows(18, "");
  rows.push_back("-");
  EXPECT_EQ(Transcript(run.sim), rows);
  EXPECT_EQ(run.sim.Cursor().row, 20);
  EXPECT_EQ(run.sim.Cursor().column, 1);
}

TEST(DebugCommandLine, KeysEditTheLine) {
  DebugRun run;
  platform::Simulation& sim = run.sim;
  const auto expect_line = [&](const std::string& row, int cursor) {
    EXPECT_EQ(LastRows(sim, 1), Rows{row});
    EXPECT_EQ(sim.Cursor().row, 20);
    EXPECT_EQ(sim.Cursor().column, cursor);
  };

  run.Type("d1");
  expect_line("-d1", 3);
  // Keys without a character and control characters leave the line alone.
  run.Press({keys::kLeft, keys::kUp, keys::kDelete, keys::kTab, 0x1E01 /* Ctrl-A */, 0x2C1A /* Ctrl-Z */});
  expect_line("-d1", 3);
  run.Press({0x00E1});  // a character above 0x7F, echoed as it is
  EXPECT_EQ(sim.Char(20, 3), 0xE1);
  run.Press({keys::kBackspace, keys::kBackspace});
  expect_line("-d", 2);
  run.Press({keys::kBackspace, keys::kBackspace, keys::kBackspace});
  expect_line("-", 1);

  // 78 characters fill columns 1-78; a 79th is ignored.
  const std::string full(78, 'x');
  run.Type(full + "y");
  expect_line("-" + full, 79);
  run.Press({keys::kBackspace});
  expect_line("-" + std::string(77, 'x'), 78);
}

TEST(DebugCommandLine, ALineTypedBeforeTheWorkAreaWasClearedIsDropped) {
  DebugRun run;
  platform::Simulation& sim = run.sim;
  run.Type("12");
  // The board goes without power: the work area is cleared, "12" with it.
  sim.board().faults().silent = true;
  sim.RunFor(3 * kSecond);
  ASSERT_EQ(StatusText(sim), "Not communicating.  Need power?    ");
  // It comes back halted, whose mode leaves the work area as it finds it: no
  // prompt, and only what is typed now is the line.
  sim.board().faults().silent = false;
  sim.board().set_status(0x14);
  sim.line(0).BoardChanged();
  sim.RunFor(3 * kSecond);
  ASSERT_EQ(StatusText(sim), "Halted during program execution.   ");

  run.ClearTraffic();
  run.Type("34=5");
  EXPECT_EQ(LastRows(sim, 1), Rows{" 34=5"}) << "what the line holds is what it shows";
  run.Press({keys::kEnter}, 2 * kSecond);
  const std::vector<std::string> requests = Describe(run.Steps());
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0], "write 0034 = 05");
}

// Running or halted with the debug code keeps the work area as it finds it,
// so that the console goes on across a go and its BRK; entered where another
// mode had the work area, that is a blank one without a prompt, and the keys
// still make the line.
TEST(DebugCommandLine, ADebugModeEnteredWithoutTheConsoleOnTheScreenKeepsTheBlankWorkArea) {
  struct Case {
    const char* what;
    uint8_t first;  // the status quiv starts with
    int silent_for_ms;  // then the board without power for this long
    uint8_t then;   // and back with this status
  };
  const Case cases[] = {
      {"quiv started with the program halted", 0x14, 0, 0x14},
      {"quiv started with the program running", 0x24, 0, 0x24},
      {"the board back halted after a silent spell", 0x14, 3000, 0x14},
      {"the board back running after a silent spell", 0x34, 3000, 0x34},
      {"halted after the program ran without the debug code", 0x20, 0, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuivRun run(c.first);
    platform::Simulation& sim = run.sim;
    if (c.silent_for_ms > 0) {
      sim.board().faults().silent = true;
      sim.RunFor(c.silent_for_ms * kMillisecond);
      ASSERT_EQ(StatusText(sim), "Not communicating.  Need power?    ");
      sim.board().faults().silent = false;
      sim.line(0).BoardChanged();
    }
    sim.board().set_status(c.then);
    sim.RunFor(2 * kSecond);
    ASSERT_EQ(sim.Row(0).substr(0, 22), "<<< Debug commands >>>");
    EXPECT_EQ(Transcript(sim), Rows(19, ""));
    run.Type("Z");
    EXPECT_EQ(LastRows(sim, 1), Rows{" Z"});
    run.Press({keys::kEnter});
    EXPECT_EQ(LastRows(sim, 3), (Rows{" Z", "Huh?", "-"}));
  }
}

TEST(DebugCommandLine, LinesAnsweredWithoutTheBoard) {
  struct Case {
    const char* what;
    std::string typed;
    Rows rows;  // the last rows of the transcript, the new prompt last
  };
  const Case cases[] = {
      {"an empty line", "", {"-", "-"}},
      {"blanks only", "   ", {"-", "-"}},
      {"H", "H", {"-H", "-"}},
      {"HELP", "HELP", {"-HELP", "-"}},
      {"a lone ?, after its own line", "?", {"-?", "", "Huh?", "-"}},
      {"five digits, after its own line", "12345?", {"-12345?", "", "Huh?", "-"}},
      {"go to no address", "GXYZ", {"-GXYZ", "", "Huh?", "-"}},
      {"unassemble from five digits", "U12345", {"-U12345", "", "Huh?", "-"}},
      {"dump from no address", "D-1", {"-D-1", "", "Huh?", "-"}},
      {"video byte without an address", "V?", {"-V?", "", "Huh?", "-"}},
      {"set byte without a value", "1234=", {"-1234=", "Huh?", "-"}},
      {"set byte above FF", "1234=100", {"-1234=100", "Huh?", "-"}},
      {"S and more", "SX", {"-SX", "Huh?", "-"}},
      {"no register Q", "Q=1", {"-Q=1", "Huh?", "-"}},
      {"the program counter, five digits", "P=10000", {"-P=10000", "Huh?", "-"}},
      {"a byte register above FF", "X=100", {"-X=100", "Huh?", "-"}},
      {"video set without an address", "V=3", {"-V=3", "Huh?", "-"}},
      {"no video dump", "VD1234", {"-VD1234", "Huh?", "-"}},
      {"no video listing", "VU100", {"-VU100", "Huh?", "-"}},
      {"one unknown letter", "Z", {"-Z", "Huh?", "-"}},
  };
  DebugRun run;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.typed + "\"");
    run.ClearTraffic();
    run.Enter(c.typed, 500 * kMillisecond);
    EXPECT_EQ(LastRows(run.sim, c.rows.size()), c.rows);
    EXPECT_EQ(run.sim.Cursor().column, 1);
    EXPECT_EQ(Shape(run.Steps()), "") << "nothing goes to the board";
  }
}

// The board without power for the mailbox: it goes silent when a mailbox
// frame starts and comes back at the next status poll, so the mode stays.
class PowerCutLine final : public platform::SerialLine {
 public:
  explicit PowerCutLine(platform::BoardLine& board) : board_(board) {}

  void Configure(const platform::LineSettings& settings) override { board_.Configure(settings); }
  void Send(uint8_t byte, Nanos now) override {
    board::Faults& faults = board_.board().faults();
    if (board_.board().waiting_for_command() || faults.silent) {
      if (byte == 0x3B) faults.silent = false;
      if (byte == 0x31 || byte == 0x33 || byte == 0x32 || byte == 0x34) faults.silent = true;
    }
    board_.Send(byte, now);
    NotifyArrivals();
  }
  Nanos NextArrival() const override { return board_.NextArrival(); }
  uint8_t TakeArrival() override { return board_.TakeArrival(); }

 private:
  platform::BoardLine& board_;
};

TEST(DebugMailbox, ABoardThatDoesNotAnswerFailsEveryCommand) {
  struct Case {
    std::string typed;
    Rows rows;
    std::string shape;  // W block written, Z resynchronisation, R block read
  };
  const Case cases[] = {
      {"R", {"-R", kNotCommunicating, "-"}, "WZW"},
      {"S", {"-S", kNotCommunicating, "-"}, "WZW"},
      {"G", {"-G", kNotCommunicating, "-"}, "WZW"},
      {"GC000", {"-GC000", kNotCommunicating, "-"}, "WZW"},
      {"1234?", {"-1234?", kNotCommunicating, "-"}, "WZW"},
      {"V1234?", {"-V1234?", kNotCommunicating, "-"}, "WZW"},
      {"1234=5", {"-1234=5", kNotCommunicating, "", "-"}, "WZW"},
      {"A=12", {"-A=12", kNotCommunicating, "-"}, "WZW"},
      {"U", {"-U", kNotCommunicating, "-"}, "WZW"},
      {"D", {"-D", kNotCommunicating, "-"}, "WZW"},
  };
  // The PC's own line runs through the cut.
  platform::BoardLine board;
  board.set_recording(true);
  PowerCutLine line(board);
  platform::SimulationSettings settings;
  settings.cables[0] = platform::Cable::kCustom;
  settings.custom_lines[0] = &line;
  DebugRun run(0x04, settings);
  board.board().set_status(0x04);
  run.sim.RunFor(1 * kSecond);
  ASSERT_EQ(LastRows(run.sim, 1), Rows{"-"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    board.ClearTraffic();
    run.Enter(c.typed);
    EXPECT_EQ(LastRows(run.sim, c.rows.size()), c.rows);
    std::vector<uint8_t> sent;
    for (const auto& t : board.traffic()) {
      if (t.to_board) sent.push_back(t.byte);
    }
    EXPECT_EQ(Shape(LinkSteps(sent)), c.shape) << "two time-outs and one resynchronisation, no read";
    EXPECT_EQ(StatusText(run.sim), "Ready to load a program or utility.");
  }
}

TEST(DebugMailbox, AMonitorThatDoesNotServeTheBlock) {
  // The board alone keeps the block as written: its marker stays 0x55 0xAA.
  struct Case {
    std::string typed;
    Rows rows;
    std::string shape;
  };
  const Case cases[] = {
      {"R", {"-R", kNoResponse, "-"}, "WR"},
      {"S", {"-S", kNoResponse, "-"}, "WWR"},  // the step is sent, then its registers fail
      {"G", {"-G", "", "-"}, "W"},              // a go is never read back
      {"1234?", {"-1234?", kNoResponse, "-"}, "WR"},
      {"V1234?", {"-V1234?", kNoResponse, "-"}, "WR"},
      {"1234=5", {"-1234=5", kNoResponse, "", "-"}, "WR"},
      {"V12=3", {"-V12=3", kNoResponse, "", "-"}, "WR"},
      {"A=12", {"-A=12", kNoResponse, "-"}, "WR"},
      {"U", {"-U", kNoResponse, "-"}, "WR"},
      {"D", {"-D", kNoResponse, "-"}, "WR"},  // the dump stops at its first line
  };
  DebugRun run;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    run.ClearTraffic();
    run.Enter(c.typed);
    EXPECT_EQ(LastRows(run.sim, c.rows.size()), c.rows);
    EXPECT_EQ(Shape(run.Steps()), c.shape);
  }
}

TEST(DebugMailbox, AStepWhoseWriteIsRefused) {
  DebugRun run;
  run.sim.board().faults().RefuseWrites(1);
  run.Enter("S");
  EXPECT_EQ(LastRows(run.sim, 3), (Rows{"-S", kNotCommunicating, "-"}));
  EXPECT_EQ(run.sim.Cursor().column, 1);
  EXPECT_EQ(Shape(run.Steps()), "W") << "a refusal is not repeated, and no registers are asked for";
}

// The monitor's block comes back just after the PC has given up on it, as a
// late board sends it. That command fails; the status polls after it, and the
// next command, at once or 20 s later, each take their own answer.
TEST(DebugMailbox, TheCommandAfterALateReplyWorks) {
  for (const Nanos later : {Nanos{0}, 20 * kSecond}) {
    SCOPED_TRACE(later / kSecond);
    DebugRun run;
    run.LoadAndReset(0x8000, {0xEA});  // the monitor holds a NOP
    // The read's first byte waits up to two ticks: this one comes after.
    run.sim.board().faults().ReplyLate(2 * board::kPcTimerTick, board::ReplyKind::kRead);
    run.Enter("R");
    ASSERT_EQ(LastRows(run.sim, 3), (Rows{"-R", kNotCommunicating, "-"}));
    run.sim.RunFor(later);
    EXPECT_EQ(StatusText(run.sim), "Ready to load a program or utility.");
    run.Enter("R");
    const Rows rows = LastRows(run.sim, 4);
    EXPECT_EQ(rows[0], "-R");
    EXPECT_EQ(rows[1].substr(0, 36), "A=00 X=00 Y=00 S=01FD P=8000 F=34   ") << "the registers";
    EXPECT_EQ(rows[3], "-");
  }
}

TEST(DebugMailbox, TheFramesOfOneR) {
  DebugRun run;
  run.ClearTraffic();
  run.Enter("R");
  const std::vector<platform::BoardLine::Traffic>& traffic = run.sim.line(0).traffic();
  // From the write's first byte on, nothing but the exchange: no status poll runs during a command.
  std::size_t start = 0;
  while (start < traffic.size() && !(traffic[start].to_board && traffic[start].byte == 0x33)) ++start;
  ASSERT_LT(start + 32 + 1 + 6 + 26, traffic.size());

  std::array<uint8_t, 25> block = {};
  block[0x10] = 0x55;
  block[0x11] = 0xAA;
  block[0x12] = 0x05;  // read registers; every other field as at start
  std::vector<uint8_t> write = {0x33, 0xE0, 0x7F, 0x19, 0x00, 0x0D};
  write.insert(write.end(), block.begin(), block.end());
  write.push_back(0x55 ^ 0xAA ^ 0x05);
  const std::vector<uint8_t> read = {0x31, 0xE0, 0x7F, 0x19, 0x00, 0x0D};

  std::size_t at = start;
  const auto take = [&](bool to_board, std::size_t count) {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i, ++at) {
      EXPECT_EQ(traffic[at].to_board, to_board) << "byte " << at - start;
      bytes.push_back(traffic[at].byte);
    }
    return bytes;
  };
  EXPECT_EQ(take(true, 32), write);
  const Nanos acknowledged = traffic[at].time;
  EXPECT_EQ(take(false, 1), std::vector<uint8_t>{0x06});
  const Nanos read_begins = traffic[at].time;
  EXPECT_EQ(take(true, 6), read);
  const std::vector<uint8_t> reply = take(false, 26);
  EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 25), std::vector<uint8_t>(block.begin(), block.end()));

  // The monitor's two ticks: at least one whole tick after the ACK, at most two and the read's first byte.
  constexpr Nanos kTick = 54'925'401;
  constexpr Nanos kChar = 1'145'833;
  EXPECT_GE(read_begins - acknowledged, kTick);
  EXPECT_LE(read_begins - acknowledged, 2 * kTick + 2 * kChar);
}

}  // namespace
}  // namespace scenario
