// The debugger with the names of the program it debugs: DEBUGME.PRG's debug
// information and label file, given with --symbols or found beside the
// program F6 loads; names in listings and in commands; a bad file; and the
// lines run before, brought back with Up and Down.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "test_support/debugme_scenario.h"

namespace scenario {
namespace {

using Lines = std::vector<std::string>;

// The register line's program counter field.
std::string ProgramCounterOf(const std::string& register_line) { return register_line.substr(22, 6); }

// The first line a command left in the transcript: the one after its own.
std::string FirstLineOf(platform::Simulation& sim, const std::string& command) {
  const Lines rows = Transcript(sim);
  // Walks from the newest row upwards, so when the same command was entered twice its latest
  // answer is found. With 19 rows, i runs from 18 down to 1, which keeps rows[i - 1] in range; a
  // command on the very last row has no line after it and is not matched.
  for (std::size_t i = rows.size(); i-- > 1;) {
    if (rows[i - 1] == "-" + command) return rows[i];
  }
  // A text no listing can equal, so the caller's comparison fails and names the command that was
  // missing.
  return "(no " + command + " in the transcript)";
}

TEST(DebugSymbols, ListingsShowLabelsOperandNamesAndTheSourceLine) {
  DebugmeRun run;
  run.Enter("U8000");
  // Eight instructions and the new prompt make the nine rows. Labels stand for the address of a
  // line and operand names for the address it uses, so 800A carries both.
  EXPECT_EQ(LastRows(run.sim, 9), (Lines{
                                        Named("8000: 78        SEI", "reset"),
                                        "8001: A2FF      LDX     #FF",
                                        "8003: 9A        TXS",
                                        Named("8004: A900      LDA     #00", "main"),
                                        Named("8006: 8510      STA     10", "", "COUNTER"),
                                        Named("8008: 8511      STA     11", "", "TOTAL"),
                                        Named("800A: E610      INC     10", "loop", "COUNTER"),
                                        Named("800C: 202080    JSR     8020", "", "bump"),
                                        "-",
                                    }));
  EXPECT_EQ(Shape(run.Steps()), "WR") << "the names cost the line nothing";

  run.Enter("R");
  Lines shown = LastRows(run.sim, 4);
  // The register line is checked only for its program counter; the rows below it are compared
  // whole. The field starts at column 22, after three 5-column byte registers and the 7-column S
  // field.
  EXPECT_EQ(ProgramCounterOf(shown[0]), "P=8000");
  EXPECT_EQ(Lines(shown.begin() + 1, shown.end()),
            (Lines{Named("8000: 78        SEI", "reset"), "                debugme.s:18", "-"}));

  run.Enter("S");
  shown = LastRows(run.sim, 4);
  // One step runs the one-byte SEI, so the counter moves from 8000 to 8001 and the source line
  // from 18 to 19. Address 8001 has no label, yet its source line is still shown.
  EXPECT_EQ(ProgramCounterOf(shown[0]), "P=8001");
  EXPECT_EQ(Lines(shown.begin() + 1, shown.end()),
            (Lines{"8001: A2FF      LDX     #FF", "                debugme.s:19", "-"}));

  // A branch's target by its name.
  run.Enter("U8013");
  // The operand F5 is -11, counted from the next instruction at 8015, which gives 800A, the
  // address of loop. U lists more lines after this one, so the answer is found by its command and
  // not from the bottom.
  EXPECT_EQ(FirstLineOf(run.sim, "U8013"), Named("8013: D0F5      BNE     800A", "", "loop"));
}

TEST(DebugSymbols, ALabelFileGivesNamesWithoutSourceLines) {
  DebugmeRun run({DebugmeFile("debugme.lbl")});
  run.Enter("R");
  EXPECT_EQ(LastRows(run.sim, 2), (Lines{Named("8000: 78        SEI", "reset"), "-"}));
  run.Enter("U.bump");
  EXPECT_EQ(FirstLineOf(run.sim, "U.bump"), Named("8020: A511      LDA     11", "bump"));
}

TEST(DebugSymbols, NamesWhereverACommandTakesAnAddress) {
  struct Case {
    const char* what;
    std::string line;
    Lines requests;  // the first ones
  };
  // The expected requests carry the addresses the names stand for: COUNTER 0010, TOTAL 0011, main
  // 8004, loop 800A and bump 8020. The dump's second read is at 801A, 16 bytes after loop. A
  // breakpoint reads the byte there before writing 00, the BRK opcode, over it.
  const Case cases[] = {
      {"show a byte", ".COUNTER?", {"read 1 at 0010", "fetch"}},
      {"set a byte", ".TOTAL=05", {"write 0011 = 05", "fetch"}},
      {"show a video byte", "V.COUNTER?", {"read video 0010", "fetch"}},
      {"set a video byte", "V.TOTAL=07", {"write video 0011 = 07", "fetch"}},
      {"unassemble", "U.main", {"read 16 at 8004", "fetch"}},
      {"dump", "D.loop", {"read 16 at 800A", "fetch", "read 16 at 801A"}},
      {"go to", "G.main", {"go to 8004"}},
      {"a name in another case", "g.MAIN", {"go to 8004"}},
      {"the program counter", "P=.bump", {"read registers", "fetch", "write registers"}},
      {"set a breakpoint", "B.loop", {"read 1 at 800A", "fetch", "write 800A = 00", "fetch", "read 1 at 800A"}},
      {"set a breakpoint after a blank", "B .bump", {"read 1 at 8020", "fetch", "write 8020 = 00"}},
      {"clear a breakpoint that is not there", "BC.loop", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugmeRun run;
    run.Enter(c.line);
    const Lines requests = Describe(run.Steps());
    // Must stop the test here, since the loop below indexes requests by the expected count.
    ASSERT_GE(requests.size(), c.requests.size()) << testing::PrintToString(requests);
    // Compares only the beginning of each request, and only as many as the case lists. An empty
    // list therefore checks nothing here, and that case rests on the "Huh?" check alone.
    for (std::size_t i = 0; i < c.requests.size(); ++i) EXPECT_TRUE(requests[i].starts_with(c.requests[i])) << requests[i];
    EXPECT_NE(LastRows(run.sim, 2)[0], "Huh?");
  }

  // A name the symbols do not know, in each form, sends nothing.
  DebugmeRun run;
  for (const std::string line : {"U.nosuch", ".nosuch?", ".nosuch=05", "G.nosuch", "B.nosuch", "BC.nosuch", "P=.x"}) {
    SCOPED_TRACE(line);
    // One run serves all these lines, so the traffic is cleared for the check below to cover this
    // line alone.
    run.ClearTraffic();
    run.Enter(line);
    // "Huh?" comes directly under the line in each form, without the blank row that 12345? or GXYZ
    // gets.
    EXPECT_EQ(LastRows(run.sim, 3), (Lines{"-" + line, "Huh?", "-"}));
    EXPECT_TRUE(run.Steps().empty());
  }
}

// A symbol file in a directory of its own, with the content given.
std::string WrittenFile(const std::string& name, const std::string& text) {
  const std::filesystem::path directory = std::filesystem::path(testing::TempDir()) / "quiv-symbols";
  std::filesystem::create_directories(directory);
  const std::string path = (directory / name).string();
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
  return path;
}

TEST(DebugSymbols, ABadFileSaysSoOnceAndIsLeftOut) {
  const std::vector<uint8_t> bytes = ReadFile(DebugmeFile("debugme.dbg"));
  const std::string good(bytes.begin(), bytes.end());
  // The fifth line onwards replaced, and the file cut in the middle of its tenth.
  std::size_t fifth = 0;
  for (int i = 0; i < 4; ++i) fifth = good.find('\n', fifth) + 1;
  std::size_t tenth = fifth;
  for (int i = 0; i < 5; ++i) tenth = good.find('\n', tenth) + 1;
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"a malformed record", "bad.dbg", good.substr(0, fifth) + "line\tid=oops\n" + good.substr(fifth),
       "Can't read the symbols in bad.dbg, line 5."},
      {"a truncated file", "cut.dbg", good.substr(0, tenth + 9), "Can't read the symbols in cut.dbg, line 10."},
      {"a label file with a stray line", "game.lbl", "al 008000 .reset\nhello\n",
       "Can't read the symbols in game.lbl, line 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugmeRun run({WrittenFile(c.name, c.text)});
    std::string prompt = run.sim.Row(24);
    // Cuts the padding blanks; on a row of blanks alone npos + 1 is 0 and the whole row goes.
    prompt.erase(prompt.find_last_not_of(' ') + 1);
    EXPECT_EQ(prompt, c.message + "  Press a key...");
    // The message waits for a key, so it is answered before a command is typed.
    run.Press({keys::kEnter}, 2 * kSecond);
    run.Enter("U8000");
    // In game.lbl the first line is well formed and names 8000, so a listing without "reset" shows
    // that names read before the error are dropped too.
    EXPECT_EQ(FirstLineOf(run.sim, "U8000"), "8000: 78        SEI") << "nothing of the file was kept";
  }

  DebugmeRun missing({"/nonexistent/quiv/game.dbg"});
  // The two blanks at the end of the 54 columns show that the message stops there.
  EXPECT_EQ(missing.sim.Row(24).substr(0, 54), "Can't open the symbol file game.dbg.  Press a key...  ");
}

TEST(DebugSymbols, F6FindsTheNamesBesideTheProgram) {
  struct Case {
    const char* what;
    std::vector<std::string> beside;  // copied beside DEBUGME.PRG, in lower case
    Lines registers_after;            // R's lines after the register line
  };
  // With both files present the source line must appear, which the label file alone does not give;
  // that tells which one was taken.
  const Case cases[] = {
      {"its debug information", {"debugme.dbg"}, {Named("8000: 78        SEI", "reset"), "                debugme.s:18", "-"}},
      {"its label file", {"debugme.lbl"}, {Named("8000: 78        SEI", "reset"), "-"}},
      {"the debug information first", {"debugme.lbl", "debugme.dbg"},
       {Named("8000: 78        SEI", "reset"), "                debugme.s:18", "-"}},
      {"nothing", {}, {"8000: 78        SEI", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No symbol file is given to this run, so names can only come from loading the program. The
    // files must be in place before F6.
    DebugRun run(0x00);
    platform::Simulation& sim = run.sim;
    WriteFile(sim.PathOf("debugme.prg"), ReadFile(DebugmeFile("DEBUGME.PRG")));
    WriteFile(sim.PathOf("QUIVMON.PRG"), ReadFile(std::string(QUIV_UTILITY_DIR) + "/QUIVMON.PRG"));
    for (const std::string& name : c.beside) WriteFile(sim.PathOf(name), ReadFile(DebugmeFile(name)));
    run.Press({keys::F(6)});
    run.Type("debugme.prg");
    run.Press({keys::kEnter}, 2 * kSecond);
    run.Press({keys::kEnter}, kSecond);
    // R needs the debug monitor, so it is loaded after the program, which it then holds at its
    // reset vector 8000.
    run.Press({keys::F(1)}, 2 * kSecond);
    run.Press({keys::kEnter}, kSecond);
    run.Enter("R");
    const Lines shown = LastRows(sim, c.registers_after.size() + 1);
    EXPECT_EQ(Lines(shown.begin() + 1, shown.end()), c.registers_after);
  }
}

TEST(DebugLineHistory, UpAndDownThroughTheLinesRunBefore) {
  DebugmeRun run;
  const auto command_row = [&] {
    std::string row = run.sim.Row(20);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  };
  run.Press({keys::kUp});
  EXPECT_EQ(command_row(), "-") << "nothing run yet";
  run.Enter("R");
  run.Enter("10?");
  run.Enter("   ");
  run.Type("U80", 0);
  struct Step {
    uint16_t key;
    std::string row;
  };
  // The first Up gives 10?, not the blank line entered after it, so blank lines are not kept. U80
  // was never run, but Down past the newest line brings it back.
  const Step steps[] = {
      {keys::kUp, "-10?"},   {keys::kUp, "-R"},   {keys::kUp, "-R"},  // the oldest stays
      {keys::kDown, "-10?"}, {keys::kDown, "-U80"},                    // what was being typed
      {keys::kDown, "-U80"},                                            // the newest end
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.row);
    run.Press({step.key}, 100 * kMillisecond);
    EXPECT_EQ(command_row(), step.row);
    // The prompt takes column 0, so a cursor just behind the text is at the row's length: 4 for
    // "-10?".
    EXPECT_EQ(run.sim.Cursor().column, step.row.size());
  }
  // A line brought back is edited and run as a typed one, and kept as run.
  run.Press({keys::kUp, keys::kBackspace}, 100 * kMillisecond);
  EXPECT_EQ(command_row(), "-10");
  run.ClearTraffic();
  run.Type("1?", 0);
  run.Press({keys::kEnter}, 3 * kSecond);
  // The edited line is 101?, so the byte read is at 0101 and not at 0010.
  EXPECT_EQ(Describe(run.Steps()), (Lines{"read 1 at 0101", "fetch"}));
  run.Press({keys::kUp}, 100 * kMillisecond);
  EXPECT_EQ(command_row(), "-101?");
  // The older 10? is still there unchanged: running an edited line adds an entry and does not
  // replace the one it came from.
  run.Press({keys::kUp}, 100 * kMillisecond);
  EXPECT_EQ(command_row(), "-10?");
}

}  // namespace
}  // namespace scenario
