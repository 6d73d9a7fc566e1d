// Breakpoints set from the PC against DEBUGME.PRG on the simulated console:
// set, listed, hit in a loop, stepped from, cleared; the program's bytes
// given back at every way out and never over what the program wrote; and O,
// which steps over a JSR.
#include <gtest/gtest.h>

#include <csignal>

#include "test_support/debugme_scenario.h"

namespace scenario {
namespace {

using Lines = std::vector<std::string>;

std::string ProgramCounterOf(const std::string& register_line) { return register_line.substr(22, 6); }

const std::string kLoopLine = Named("800A: E610      INC     10", "loop", "COUNTER");
const std::string kLoopSource = "                debugme.s:24";

TEST(Breakpoints, SetListedHitInALoopSteppedFromAndCleared) {
  DebugmeRun run;
  platform::Simulation& sim = run.sim;
  run.Enter("B.loop");
  EXPECT_EQ(ProgramByte(sim, 0x800A), 0x00);
  EXPECT_EQ(LastRows(sim, 2), (Lines{"-B.loop", "-"})) << "set without a word";
  run.Enter("B8020");
  run.Enter("B");
  EXPECT_EQ(LastRows(sim, 4), (Lines{"-B", "800A  E6  loop", "8020  A5  bump", "-"}));

  // The first round stops at the loop, the program counter back on it.
  run.Enter("G");
  Lines shown = LastRows(sim, 7);
  EXPECT_EQ(shown[0], "-G");
  EXPECT_EQ(shown[1], "");
  EXPECT_EQ(shown[2], "Breakpoint at 800A loop");
  EXPECT_EQ(ProgramCounterOf(shown[3]), "P=800A");
  EXPECT_EQ(Lines(shown.begin() + 4, shown.end()), (Lines{kLoopLine, kLoopSource, "-"}))
      << "the instruction as the program has it, not its BRK";
  EXPECT_EQ(StatusText(sim), "Halted during program execution.   ");

  // G goes on through the instruction under the BRK, to bump's.
  run.Enter("G");
  EXPECT_EQ(LastRows(sim, 6)[1], "Breakpoint at 8020 bump");
  run.Enter("10?");
  EXPECT_EQ(LastRows(sim, 2)[0], "01") << "INC COUNTER ran once";
  run.Enter("G");
  EXPECT_EQ(LastRows(sim, 6)[1], "Breakpoint at 800A loop") << "the second round";

  // S from there: the one instruction, and the BRK written again behind it.
  run.ClearTraffic();
  run.Enter("S");
  shown = LastRows(sim, 4);
  EXPECT_EQ(ProgramCounterOf(shown[0]), "P=800C");
  EXPECT_EQ(Describe(run.Steps()), (Lines{"read registers", "fetch", "write 800A = E6", "fetch", "step",
                                          "write 800A = 00", "fetch", "read registers", "fetch"}));
  EXPECT_EQ(ProgramByte(sim, 0x800A), 0x00);
  run.Enter("10?");
  EXPECT_EQ(LastRows(sim, 2)[0], "02");

  run.Enter("BC 800A");
  EXPECT_EQ(ProgramByte(sim, 0x800A), 0xE6);
  EXPECT_EQ(ProgramByte(sim, 0x8020), 0x00);
  run.Enter("BC");
  EXPECT_EQ(ProgramByte(sim, 0x8020), 0xA5);
  run.Enter("B");
  EXPECT_EQ(LastRows(sim, 3), (Lines{"-B", "No breakpoints.", "-"}));
}

TEST(Breakpoints, TheProgramsBytesComeBackAtEveryWayOut) {
  struct Case {
    const char* what;
    int signal;  // 0: Esc
    int exit_code;
  };
  const Case cases[] = {
      {"Esc", 0, 0},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugmeRun run;
    platform::Simulation& sim = run.sim;
    run.Enter("B.loop");
    run.Enter("B.bump");
    run.Enter("B.patched");
    run.Enter("G");
    ASSERT_EQ(LastRows(sim, 6)[1], "Breakpoint at 800A loop");
    if (c.signal == 0) {
      run.Press({keys::kEsc}, 0);
    } else {
      sim.Signal(c.signal);
    }
    ASSERT_TRUE(sim.RunToExit());
    EXPECT_EQ(sim.ExitCode(), c.exit_code);
    EXPECT_EQ(ProgramByte(sim, 0x800A), 0xE6);
    EXPECT_EQ(ProgramByte(sim, 0x8020), 0xA5);
    EXPECT_EQ(ProgramByte(sim, 0x801A), 0xD8);
  }
}

TEST(Breakpoints, ABoardThatNoLongerAnswersHoldsNoWayOutLong) {
  DebugmeRun run;
  platform::Simulation& sim = run.sim;
  run.Enter("B.loop");
  run.Enter("B.bump");
  run.Enter("G");
  sim.board().faults().silent = true;
  const platform::Nanos asked = sim.Now();
  sim.Signal(SIGTERM);
  ASSERT_TRUE(sim.RunToExit(10 * kSecond));
  EXPECT_EQ(sim.ExitCode(), 128 + SIGTERM);
  // The resynchronisation and one exchange that found no answer; not one for each breakpoint.
  EXPECT_LT(sim.Now() - asked, 2 * kSecond);
}

TEST(Breakpoints, NewMemoryUnderTheAddressesForgetsThem) {
  // F2: the other bank takes the processor's addresses; the bytes go back to bank 0 first.
  DebugmeRun paging;
  paging.Enter("B.loop");
  paging.Press({keys::F(2)}, 2 * kSecond);
  EXPECT_EQ(ProgramByte(paging.sim, 0x800A), 0xE6);
  paging.Press({keys::F(2)}, 2 * kSecond);
  paging.Enter("B");
  EXPECT_EQ(LastRows(paging.sim, 2)[0], "No breakpoints.");

  // F6 and F1: the bytes go back before the upload, and the new program has none.
  DebugmeRun load;
  platform::Simulation& sim = load.sim;
  WriteFile(sim.PathOf("DEBUGME.PRG"), ReadFile(DebugmeFile("DEBUGME.PRG")));
  WriteFile(sim.PathOf("QUIVMON.PRG"), ReadFile(std::string(QUIV_UTILITY_DIR) + "/QUIVMON.PRG"));
  load.Enter("B.loop");
  load.ClearTraffic();
  load.Press({keys::F(6)});
  load.Type("DEBUGME.PRG");
  load.Press({keys::kEnter}, 2 * kSecond);
  const Lines requests = Describe(load.Steps());
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(Lines(requests.begin(), requests.begin() + 4), (Lines{"read 1 at 800A", "fetch", "write 800A = E6", "fetch"}));
  load.Press({keys::kEnter}, kSecond);
  load.Press({keys::F(1)}, 2 * kSecond);
  load.Press({keys::kEnter}, kSecond);
  load.Enter("B");
  EXPECT_EQ(LastRows(sim, 2)[0], "No breakpoints.");
}

TEST(Breakpoints, OneTheProgramWroteOverIsDroppedAndNotGivenBack) {
  DebugmeRun run;
  platform::Simulation& sim = run.sim;
  run.Enter("B.patched");
  // Three rounds, then STA writes a NOP over the breakpoint and the program stops at its own BRK.
  run.Enter("G");
  EXPECT_EQ(LastRows(sim, 2), (Lines{"Breakpoint at 801A patched dropped: the program wrote over it.", "-"}));
  run.Enter("B");
  EXPECT_EQ(LastRows(sim, 2)[0], "No breakpoints.");
  run.Press({keys::kEsc}, 0);
  ASSERT_TRUE(sim.RunToExit());
  EXPECT_EQ(ProgramByte(sim, 0x801A), 0xEA) << "what the program wrote stays";
}

TEST(Breakpoints, StepOverAJsrAndOverAnythingElse) {
  DebugmeRun run;
  platform::Simulation& sim = run.sim;
  run.Enter("P=800C");
  run.Enter("O");
  Lines shown = LastRows(sim, 6);
  EXPECT_EQ(Lines(shown.begin(), shown.begin() + 2), (Lines{"-O", ""}));
  EXPECT_EQ(ProgramCounterOf(shown[2]), "P=800F") << "bump ran and returned";
  EXPECT_EQ(shown[3], Named("800F: A510      LDA     10", "", "COUNTER"));
  EXPECT_EQ(ProgramByte(sim, 0x800F), 0xA5) << "quiv's own breakpoint is gone";
  run.Enter("B");
  EXPECT_EQ(LastRows(sim, 2)[0], "No breakpoints.");

  // Any other instruction steps as S does.
  run.ClearTraffic();
  run.Enter("O");
  shown = LastRows(sim, 4);
  EXPECT_EQ(shown[0].substr(0, 1), "A");
  EXPECT_EQ(ProgramCounterOf(shown[0]), "P=8011");
  EXPECT_EQ(Describe(run.Steps()), (Lines{"read registers", "fetch", "step", "read registers", "fetch"}));

  // Over a JSR whose subroutine stops at a breakpoint: that stop shows, and quiv's own goes.
  run.Enter("P=800C");
  run.Enter("B.bump");
  run.Enter("O");
  EXPECT_EQ(LastRows(sim, 6)[1], "Breakpoint at 8020 bump");
  EXPECT_EQ(ProgramByte(sim, 0x800F), 0xA5);
}

TEST(Breakpoints, WhatCannotBeSetOrCleared) {
  DebugmeRun run;
  struct Step {
    const char* what;
    std::string line;
    std::string answer;  // empty: set, without a word
  };
  std::vector<Step> steps = {
      {"the first", "B.loop", ""},
      {"a BRK of the program's", "B801B", "There is a BRK at 801B already."},
      {"one not set", "BC 9000", "No breakpoint at 9000."},
      {"one already set", "B800A", "A breakpoint is at 800A loop already."},
  };
  for (const char* address : {"8001", "8003", "8004", "8006", "8008", "800C", "800F"}) {
    steps.push_back({"up to eight", std::string("B") + address, ""});
  }
  steps.push_back({"a ninth", "B8005", "No more than eight breakpoints."});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    run.Enter(step.line);
    if (step.answer.empty()) {
      EXPECT_EQ(LastRows(run.sim, 2), (Lines{"-" + step.line, "-"}));
    } else {
      EXPECT_EQ(LastRows(run.sim, 3), (Lines{"-" + step.line, step.answer, "-"}));
    }
  }
  EXPECT_EQ(ProgramByte(run.sim, 0x8005), 0x00) << "the ninth left the program as it was";
}

}  // namespace
}  // namespace scenario
