// The status line and the operating modes, following the board's status byte.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support/scenario.h"

namespace scenario {
namespace {

constexpr const char* kDebugHelp0 = "<<< Debug commands >>>         (R)egs, (S)tep, XXXX?-show byte, XXXX=XX-set mem ";
constexpr const char* kDebugHelp1 = "DXXXX-show memory, GXXXX-go to, UXXXX-unassemble. Use V prefix for video display";
constexpr const char* kNoCommands = "                   << No commands available at this time. >>                    ";
constexpr const char* kInactive = "                       << Inactive- no commands available. >>                   ";
constexpr const char* kSound0 = "Sound tool usage:  Joystick #1,  A = fire sound.  B = select reg set.           ";
constexpr const char* kSound1 = "Up/down to select reg.  Left/right to change reg.  Select+left to change faster.";
constexpr const char* kGraphics0 = "<< Graphics commands >> Put the cursor on the selection and press: K to kill or ";
constexpr const char* kGraphics1 = "Enter to select. Or D=define, S=save, L=load, NUM + =push char, NUM - =pop char ";
const std::string kBlank(80, ' ');

TEST(StatusLine, EachStatusByteSelectsItsMode) {
  struct Case {
    uint8_t status;
    const char* text;
    const char* help0;
    const char* help1;
    bool clears_work_area;  // and parks the cursor; Ready shows the debug prompt instead
  };
  const Case cases[] = {
      {0x80, "In sound tool.                     ", kSound0, kSound1, true},
      {0xC0, "In sound tool.                     ", kSound0, kSound1, true},
      {0xFF, "In sound tool.                     ", kSound0, kSound1, true},
      // The graphics editor's mode puts the cursor on its directory once loaded.
      {0x40, "In Graphics editor.                ", kGraphics0, kGraphics1, false},
      {0x70, "In Graphics editor.                ", kGraphics0, kGraphics1, false},
      {0x20, "Running a program, in execution.   ", kNoCommands, kBlank.c_str(), true},
      {0x30, "Running a program, in execution.   ", kNoCommands, kBlank.c_str(), true},
      {0x24, "Running a program, in execution.   ", kDebugHelp0, kDebugHelp1, false},
      {0x34, "Running a program, in execution.   ", kDebugHelp0, kDebugHelp1, false},
      {0x10, "Halted during program execution.   ", kDebugHelp0, kDebugHelp1, false},
      {0x14, "Halted during program execution.   ", kDebugHelp0, kDebugHelp1, false},
      {0x04, "Ready to load a program or utility.", kDebugHelp0, kDebugHelp1, false},
      {0x05, "Ready to load a program or utility.", kDebugHelp0, kDebugHelp1, false},
      {0x00, "Need to load debug code with F1.   ", kNoCommands, kBlank.c_str(), true},
      {0x01, "Need to load debug code with F1.   ", kNoCommands, kBlank.c_str(), true},
      {0x0B, "Need to load debug code with F1.   ", kNoCommands, kBlank.c_str(), true},
  };
  for (const Case& c : cases) {
    QuivRun run(c.status);
    platform::Simulation& sim = run.sim;
    SCOPED_TRACE(testing::Message() << "status " << std::hex << int{c.status});
    EXPECT_EQ(StatusText(sim), c.text);
    EXPECT_EQ(sim.Row(0), c.help0);
    EXPECT_EQ(sim.Row(1), c.help1);
    EXPECT_EQ(PagingWord(sim), (c.status & 1) ? "enabled. " : "disabled.");
    for (int column = 20; column < 29; ++column) EXPECT_EQ(sim.Attr(22, column), 0x70);
    for (int column = 44; column < 80; ++column) EXPECT_EQ(sim.Attr(22, column), 0x70);
    if (c.clears_work_area) {
      EXPECT_EQ(sim.Cursor().row, 25);
      EXPECT_EQ(sim.Cursor().column, 0);
    }
  }
}

// A board that answers each status poll as `answer` says for the poll's
// number (counted from 0): a byte, or nothing (kNoAnswer). It notes the status
// text that each poll finds on the screen, what the poll before led to.
constexpr int kNoAnswer = -1;
struct PollAnswerer : platform::SerialLine {
  explicit PollAnswerer(std::function<int(std::size_t poll)> answer_) : answer(std::move(answer_)) {}
  void Configure(const platform::LineSettings&) override {}
  void Send(uint8_t byte, Nanos now) override {
    if (previous == 0x3B && byte == 0x0D) {
      seen.push_back(StatusText(*sim));
      const int reply_byte = answer(seen.size() - 1);
      if (reply_byte != kNoAnswer) {
        reply = static_cast<uint8_t>(reply_byte);
        reply_at = now + 1'145'833;
        NotifyArrivals();
      }
    }
    previous = byte;
  }
  Nanos NextArrival() const override { return reply_at; }
  uint8_t TakeArrival() override {
    reply_at = platform::kNever;
    return reply;
  }
  // quiv on a simulated PC with this board behind COM1.
  std::unique_ptr<platform::Simulation> Start() {
    platform::SimulationSettings settings;
    settings.cables[0] = platform::Cable::kCustom;
    settings.custom_lines[0] = this;
    auto started = std::make_unique<platform::Simulation>(&shell::QuivProgram, settings);
    sim = started.get();
    return started;
  }

  std::function<int(std::size_t)> answer;
  platform::Simulation* sim = nullptr;
  std::vector<std::string> seen;
  uint8_t previous = 0;
  uint8_t reply = 0;
  Nanos reply_at = platform::kNever;
};

TEST(StatusLine, AStatusThatDiffersOnEveryPollIsNeverActedOn) {
  // A board whose status flips between two modes on every poll.
  PollAnswerer line([](std::size_t poll) { return poll % 2 == 0 ? 0x10 : 0x05; });
  const auto sim = line.Start();
  sim->RunFor(10 * kSecond);
  EXPECT_EQ(StatusText(*sim), "Not communicating.  Need power?    ");
  EXPECT_EQ(PagingWord(*sim), "disabled.");
  EXPECT_EQ(sim->Row(0), kBlank);
}

TEST(StatusLine, OneUnansweredPollGivesNotCommunicatingAtOnceInFull) {
  QuivRun run(0x14);
  platform::Simulation& sim = run.sim;
  ASSERT_EQ(StatusText(sim), "Halted during program execution.   ");
  // Something in the work area, at both of its edges too.
  for (const int cell : {2 * 80 + 0, 10 * 80 + 5, 20 * 80 + 79}) {
    sim.pc().machine.At(0xB800, static_cast<uint16_t>(cell * 2))[0] = 'X';
  }

  sim.board().faults().silent = true;
  // Two 3-tick time-outs and a resynchronisation: under a second.
  sim.RunFor(1 * kSecond);
  EXPECT_EQ(StatusText(sim), "Not communicating.  Need power?    ");
  EXPECT_EQ(sim.Row(0), kInactive);
  EXPECT_EQ(sim.Row(1), kBlank);
  for (int row = 2; row <= 20; ++row) EXPECT_EQ(sim.Row(row), kBlank) << row;
  EXPECT_EQ(sim.Cursor().row, 25);
  // The paging word and the last status stay as they were.
  EXPECT_EQ(PagingWord(sim), "disabled.");

  // A board that comes back with the byte it had is confirmed by its first answer.
  sim.board().faults().silent = false;
  sim.RunFor(1 * kSecond);
  EXPECT_EQ(StatusText(sim), "Halted during program execution.   ");
}

TEST(StatusLine, ABoardBackFromOneUnansweredPollWithItsEarlierByteIsConfirmedByItsFirstAnswer) {
  // Confirmed by two answers; a poll and its repeat unanswered; the same byte once more.
  const std::vector<int> script = {0x04, 0x04, kNoAnswer, kNoAnswer, 0x04};
  PollAnswerer line([&](std::size_t poll) { return poll < script.size() ? script[poll] : kNoAnswer; });
  const auto sim = line.Start();
  sim->RunFor(5 * kSecond);

  ASSERT_GE(line.seen.size(), 6u);
  EXPECT_EQ(line.seen[2], "Ready to load a program or utility.");
  EXPECT_EQ(line.seen[4], "Not communicating.  Need power?    ");
  EXPECT_EQ(line.seen[5], "Ready to load a program or utility.") << "the first answer after the silence";
}

TEST(StatusLine, AtStartASilentBoardBringsUpNotCommunicatingInFull) {
  platform::SimulationSettings settings;
  settings.cables[0] = platform::Cable::kNothing;
  QuivRun run(0x00, settings);
  platform::Simulation& sim = run.sim;
  EXPECT_EQ(StatusText(sim), "Not communicating.  Need power?    ");
  EXPECT_EQ(sim.Row(0), kInactive);
  EXPECT_EQ(sim.Cursor().row, 25);
}

TEST(StatusLine, ModeChangesBetweenDebugModesKeepTheWorkArea) {
  QuivRun run(0x24);
  platform::Simulation& sim = run.sim;
  sim.pc().machine.At(0xB800, (10 * 80 + 5) * 2)[0] = 'X';
  sim.board().set_status(0x14);
  sim.RunFor(kSecond);
  EXPECT_EQ(StatusText(sim), "Halted during program execution.   ");
  EXPECT_EQ(sim.Row(0), kDebugHelp0);
  EXPECT_EQ(sim.Char(10, 5), 'X');  // the console stays as it was
}

TEST(StatusLine, RunningToRunningDebugKeepsTheTextAndChangesTheHelp) {
  QuivRun run(0x20);
  platform::Simulation& sim = run.sim;
  ASSERT_EQ(sim.Row(0), kNoCommands);
  sim.board().set_status(0x24);
  sim.RunFor(kSecond);
  EXPECT_EQ(StatusText(sim), "Running a program, in execution.   ");
  EXPECT_EQ(sim.Row(0), kDebugHelp0);
  EXPECT_EQ(sim.Row(1), kDebugHelp1);
}

TEST(StatusLine, EscEndsTheProgramInEveryMode) {
  for (int status : {0x80, 0x40, 0x20, 0x24, 0x10, 0x04, 0x00}) {
    QuivRun run(static_cast<uint8_t>(status));
    run.sim.Press(keys::kEsc);
    // Entering the graphics editor's mode loads its directory first: up to 4 s without an editor.
    ASSERT_TRUE(run.sim.RunToExit(6 * kSecond)) << status;
    EXPECT_EQ(run.sim.ExitCode(), 0);
  }
  platform::SimulationSettings silent;
  silent.cables[0] = platform::Cable::kNothing;
  QuivRun run(0x00, silent);
  run.sim.Press(keys::kEsc);
  ASSERT_TRUE(run.sim.RunToExit(2 * kSecond));
}

TEST(StatusLine, AWrongInterruptLineShowsNotCommunicatingAndEscStillEnds) {
  // COM1's UART drives line 4; with line 5 given its interrupts never arrive,
  // so the transmit queue never drains: the driver gives up instead of hanging.
  platform::SimulationSettings settings;
  settings.command_tail = " 1 5";
  QuivRun run(0x04, settings);
  run.sim.RunFor(5 * kSecond);
  EXPECT_EQ(StatusText(run.sim), "Not communicating.  Need power?    ");
  run.sim.Press(keys::kEsc);
  ASSERT_TRUE(run.sim.RunToExit(10 * kSecond));
  EXPECT_EQ(run.sim.ExitCode(), 0);
}

}  // namespace
}  // namespace scenario
