// Sessions without a terminal: scripts run against the simulated board in
// virtual time, each line typed as a user types it, what it brought read from
// the screen, the transcript and the messages reported, and the exit code.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/script.h"
#include "shell/script_operator.h"
#include "test_support/scenario.h"

namespace scenario {
namespace {

// Both streams copy the views they are handed into strings of their own, so a test can read the
// lines after the session has ended. Order is kept within a stream, but not between the two.
struct RecordedStreams final : shell::ScriptOutput {
  void Transcript(std::string_view line) override { out.emplace_back(line); }
  void Message(std::string_view line) override { err.emplace_back(line); }
  std::vector<std::string> out;
  std::vector<std::string> err;
};

// quiv on a simulated PC with DEMO.PRG and the debug monitor in its current
// directory, the script's operator at its keyboard.
struct ScriptRun {
  // No virtual time passes here: the status byte and both files are in place before Run starts the
  // clock, so a test may still add or remove files in between.
  explicit ScriptRun(platform::SimulationSettings settings = {}, uint8_t status = 0x00)
      : sim(&shell::QuivProgram, std::move(settings)) {
    sim.board().set_status(status);
    for (const char* name : {"DEMO.PRG", "QUIVMON.PRG"}) {
      WriteFile(sim.PathOf(name), ReadFile(std::string(QUIV_UTILITY_DIR) + "/" + name));
    }
  }

  // The operator gets its script and is attached to the PC before the clock moves. A read that
  // failed is recorded as a test failure, yet the run goes on with whatever script it holds. The
  // limit is virtual time.
  int Run(const shell::ScriptRead& read, Nanos limit = 600 * kSecond) {
    EXPECT_TRUE(read.ok) << read.error;
    op.Use(read.script);
    op.Attach(sim.pc());
    EXPECT_TRUE(sim.RunToExit(limit)) << "quiv did not end";
    // A program that did not end has no exit code; -1 stands in for it, which no test here
    // expects, so it can't pass for a script's 0 or 1.
    return op.Finish(sim.ExitCode().value_or(-1));
  }
  // The name "s" is what messages about a line begin with, as in "s:2: ".
  int Run(std::string_view script) { return Run(shell::ParseScript(script, "s")); }

  // An empty string means that nothing was reported, which is how the table below expects silence.
  std::string LastMessage() const { return streams.err.empty() ? "" : streams.err.back(); }

  // Declared ahead of the operator, which is built on it: members are made in this order and
  // destroyed in reverse, so the streams outlast their writer.
  RecordedStreams streams;
  shell::ScriptOperator op{streams};
  platform::Simulation sim;  // made after the operator, gone before it
};

// Index 0 is COM1, the port quiv uses when its command tail names no other.
platform::SimulationSettings NothingOnTheLine() {
  platform::SimulationSettings settings;
  settings.cables[0] = platform::Cable::kNothing;
  return settings;
}

// A load that succeeds ends with this message, so a test finds it once for a program image and
// once more for the debug monitor.
constexpr char kResetNeeded[] = "Nintendo reset needs to be pressed.";

TEST(Script, TheBuildLoopRunsTheDemoToItsBrkAndChecksItsSum) {
  ScriptRun run;
  const Nanos start = run.sim.Now();
  EXPECT_EQ(run.Run("# the demo, to its BRK\n"
                    "load DEMO.PRG\n"
                    "monitor\n"
                    "wait ready\n"
                    "G8000\n"
                    "wait halted\n"
                    "10?\n"
                    "expect 38\n"),
            0)
      << run.LastMessage();
  // The transcript holds the debug commands behind their "-" prompt and what they brought. The
  // load, monitor, wait and expect lines leave no trace in it.
  EXPECT_EQ(run.streams.out, (std::vector<std::string>{"-G8000", "", "-10?", "38"}));
  // One message from the load and one from the monitor, in that order.
  EXPECT_EQ(run.streams.err, (std::vector<std::string>{kResetNeeded, kResetNeeded}));
  // Board time the script took: the loads at line speed, half a second of the program.
  EXPECT_GT(run.sim.Now() - start, kSecond);
  // Program memory starts at address 8000, so FFFC, the low byte of the reset vector, is at index
  // 7FFC.
  EXPECT_EQ(run.sim.board().program_memory()[0x7FFC], 0x00);  // the demo's reset vector, 8000
}

// Every case gets a new ScriptRun, so neither board memory nor messages carry over. A failing line
// gives exit code 1 and a last message with the script's name and the line's number; comment lines
// count, so a monitor line below a comment is reported as s:2.
TEST(Script, EachLineSucceedsOrFailsOnWhatItBrings) {
  const struct {
    const char* what;
    platform::SimulationSettings settings;
    // The board's status before quiv runs. With 0x04 a "wait ready" passes although no monitor was
    // loaded, which lets a case reach a debug command that gets no answer.
    uint8_t status;
    std::string script;
    int exit_code;
    std::string message;  // the last line on stderr
  } cases[] = {
      {"a short debug session", {}, 0x00,
       "monitor\nwait ready\n8010=AB\n8010?\nexpect ab\nexpect AB\nH\n", 0, kResetNeeded},
      {"a debug command right after the monitor's load waits for the prompt", {}, 0x00, "monitor\nR\n", 0,
       kResetNeeded},
      {"a program image that is not there", {}, 0x00, "load NOPE.PRG\nmonitor\n", 1,
       "s:1: load NOPE.PRG: Can't load this file."},
      {"a video image that is not there", {}, 0x00, "video NOPE.VID\n", 1,
       "s:1: video NOPE.VID: Can't load this file."},
      {"a video image: no message is success", {}, 0x00, "video DEMO.PRG\nmonitor\n", 0, kResetNeeded},
      {"the debug monitor's image is missing", {}, 0x00, "# in a directory without it\nmonitor\n", 1,
       "s:2: monitor: Can't load the debugger."},
      {"a board that does not answer a load", NothingOnTheLine(), 0x00, "load DEMO.PRG\n", 1,
       "s:1: load DEMO.PRG: Can't load this file."},
      {"a board that does not answer a debug command", NothingOnTheLine(), 0x00, "R\n", 1,
       "s:1: no debug prompt: the status line shows \"Not communicating.  Need power?\""},
      {"a debug command the monitor does not serve", {}, 0x04, "wait ready\nR\n", 1,
       "s:2: R: The debug software in the machine didn't respond."},
      {"a wait that runs out", {}, 0x00, "load DEMO.PRG\nwait halted 3\n", 1,
       "s:2: not halted after 3 s: the status line shows \"Running a program, in execution.\""},
      {"a wait on a silent board", NothingOnTheLine(), 0x00, "wait ready 2.5\n", 1,
       "s:1: not ready after 2.5 s: the status line shows \"Not communicating.  Need power?\""},
      {"a wait for what is already shown", {}, 0x00, "wait nodebug\nexpect need to load\n", 0, ""},
      {"an expect that misses", {}, 0x04, "wait ready\nmonitor\nwait ready\n8010?\nexpect 77\n", 1,
       "s:5: expected \"77\", the line before brought \"00\""},
      {"the typed line is no output", {}, 0x00, "monitor\nwait ready\n8010?\nexpect 8010\n", 1,
       "s:4: expected \"8010\", the line before brought \"00\""},
      {"keys: a field cancelled with Esc, then Esc ends quiv", {}, 0x00, "key F6\nkey Esc\nkey Esc\n", 0, ""},
      {"a key's message is its output", {}, 0x00, "key F1\nexpect reset needs\n", 0, kResetNeeded},
      {"quiv ended before the script did", {}, 0x00, "key Esc\nR\n", 1, "s:2: quiv ended before this line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptRun run(c.settings, c.status);
    // The case without a monitor image is picked out by the words of its script's comment, so
    // rewording that comment would leave the file in place and the case would fail. The
    // constructor has just written the file; it has to go before Run.
    if (c.script.find("without it") != std::string::npos) std::filesystem::remove(run.sim.PathOf("QUIVMON.PRG"));
    EXPECT_EQ(run.Run(c.script), c.exit_code);
    // Read after Run, which fills the streams.
    EXPECT_EQ(run.LastMessage(), c.message);
  }
}

TEST(Script, LoadAloneLoadsOrSaysWhyNot) {
  {
    ScriptRun run;
    EXPECT_EQ(run.Run(shell::LoadOnlyScript("demo.prg")), 0);
    EXPECT_EQ(run.streams.err, (std::vector<std::string>{kResetNeeded}));
    // A load reports through messages, so the transcript stays empty.
    EXPECT_TRUE(run.streams.out.empty());
    // The board got the image and the status of a loaded program.
    EXPECT_EQ(run.sim.board().program_memory()[0x7FFD], 0x80);
  }
  {
    ScriptRun run;
    EXPECT_EQ(run.Run(shell::LoadOnlyScript("nope.prg")), 1);
    // A script made for a single load puts "quiv: " where a script file has its name and line
    // number.
    EXPECT_EQ(run.LastMessage(), "quiv: load nope.prg: Can't load this file.");
  }
}

// quiv gives the breakpoints' bytes back on its way out, and a script's end,
// passed or failed, is that way: Esc at the main screen.
TEST(Script, BreakpointsGiveTheirBytesBackAtTheScriptsEnd) {
  // The last lines follow five common ones that load the demo and the monitor and set two
  // breakpoints. In the third case G8000 runs into the one at 8005, so the bytes are given back
  // from a halted program as well.
  const struct {
    const char* what;
    const char* last_lines;
    int exit_code;
  } cases[] = {
      {"every line passed", "B\nexpect add\n", 0},
      {"a line failed", "B\nexpect nothing of the kind\n", 1},
      {"stopped at one of them", "G8000\nwait halted\nR\nexpect start:\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SimulationSettings settings;
    settings.program_options = {"--symbols=DEMO.dbg"};
    ScriptRun run(std::move(settings));
    // Needed before Run: B.add and the label "start:" are found through these symbols.
    WriteFile(run.sim.PathOf("DEMO.dbg"), ReadFile(std::string(QUIV_UTILITY_DIR) + "/DEMO.dbg"));
    EXPECT_EQ(run.Run(std::string("load DEMO.PRG\nmonitor\nwait ready\nB 8005\nB.add\n") + c.last_lines),
              c.exit_code)
        << run.LastMessage();
    // LDA #00 at start (8005) and CLC at add (8033), as DEMO.PRG has them.
    EXPECT_EQ(run.sim.board().program_memory()[0x0005], 0xA9);
    // Address 8033 less the 8000 where program memory starts is index 0x33.
    EXPECT_EQ(run.sim.board().program_memory()[0x0033], 0x18);
  }
}

// What a session's listener hears of the long work: each report, and each end.
struct RecordedProgress final : platform::ProgressListener {
  // A report becomes one string, "what done/total unit", copied because the views belong to the
  // caller.
  void Progress(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) override {
    heard.push_back(std::string(what) + " " + std::to_string(done) + "/" + std::to_string(total) + " " +
                    std::string(unit));
  }
  // Ends go into the same list as reports, so a test can check that nothing came after the last
  // one.
  void ProgressEnded() override { heard.emplace_back("end"); }
  std::vector<std::string> heard;
};

TEST(Script, AnUploadReportsItsFileToTheLastByteAndEnds) {
  // Declared before the run, so that it outlives the simulation that keeps a pointer to it.
  RecordedProgress progress;
  ScriptRun run;
  run.sim.pc().progress.SetListener(&progress);
  const std::size_t size = ReadFile(run.sim.PathOf("DEMO.PRG")).size();
  EXPECT_EQ(run.Run("load demo.prg\n"), 0);
  // Stops the test here if there are fewer than two entries, since size() - 2 below would wrap
  // round.
  ASSERT_GE(progress.heard.size(), 2u);
  // The name as typed at the prompt, upper-cased; the size with the records' headers.
  EXPECT_EQ(progress.heard[progress.heard.size() - 2],
            "DEMO.PRG " + std::to_string(size) + "/" + std::to_string(size) + " bytes");
  EXPECT_EQ(progress.heard.back(), "end");
}

// Parsing alone refuses these scripts; no simulation is made. The error gives name, line number,
// reason and the line itself. Blank and comment lines count, so "xyz" after a comment, a blank
// line and "monitor" is at s:4, and a trailing comment is cut before the line is quoted.
TEST(Script, ALineQuivDoesNotKnowIsRefusedWithItsPlace) {
  const struct {
    const char* what;
    std::string script;
    std::string error;
  } cases[] = {
      {"no verb, no debug command", "# first\n\nmonitor\nxyz\n", "s:4: not a script line, nor a debug command quiv knows: xyz"},
      {"an address that does not scan", "G12345\n", "s:1: not a script line, nor a debug command quiv knows: G12345"},
      {"a debug line too long for the command row", "R" + std::string(80, ' ') + "R\n",
       "s:1: not a script line, nor a debug command of at most 78 characters: R" + std::string(80, ' ') + "R"},
      {"wait without a mode", "wait\n", "s:1: wait needs a mode: ready, running, debugging, halted, editor, sound, nodebug or offline: wait"},
      {"wait for no mode", "wait soon\n", "s:1: wait needs a mode: ready, running, debugging, halted, editor, sound, nodebug or offline: wait soon"},
      {"wait of no time", "wait ready 0\n", "s:1: wait takes its seconds as a number above 0, at most 86400: wait ready 0"},
      {"wait of words", "wait ready ten\n", "s:1: wait takes its seconds as a number above 0, at most 86400: wait ready ten"},
      {"load without a file", "load\n", "s:1: load needs a file name of 1 to 63 characters without blanks: load"},
      {"load of two words", "load my game.prg\n", "s:1: load needs a file name of 1 to 63 characters without blanks: load my game.prg"},
      {"load of a name too long", "load " + std::string(64, 'A') + "\n",
       "s:1: load needs a file name of 1 to 63 characters without blanks: load " + std::string(64, 'A')},
      {"monitor with more", "monitor now\n", "s:1: monitor takes nothing after it: monitor now"},
      {"expect without a text", "expect # nothing\n", "s:1: expect needs a text: expect"},
      {"a key without a name", "key Hyper\n",
       "s:1: key needs a key: Esc, Enter, Backspace, Tab, Space, Up, Down, Left, Right, F1-F10, Num+, Num-, "
       "Ctrl-C, or one character: key Hyper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const shell::ScriptRead read = shell::ParseScript(c.script, "s");
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, c.error);
  }
  // The first line carries a UTF-8 byte order mark, leading blanks, a comment and a CR before its
  // line feed; none of them may reach the argument. The last five are debug commands, accepted
  // without a verb.
  const shell::ScriptRead fine =
      shell::ParseScript("\xEF\xBB\xBF  load demo.prg   # a comment\r\nkey y\nkey F10\nwait halted 0.5\nU\n"
                         "B 8000\nBC\nO\nG.start\n", "s");
  ASSERT_TRUE(fine.ok) << fine.error;
  // An assertion that stops the test, because the checks below index into the lines.
  ASSERT_EQ(fine.script.lines.size(), 9u);
  EXPECT_EQ(fine.script.lines[0].argument, "demo.prg");
  EXPECT_EQ(fine.script.lines[1].key, keys::ForCharacter('y'));
  EXPECT_EQ(fine.script.lines[2].key, keys::F(10));
  // Fractions of a second are kept: 0.5 becomes 500 ms.
  EXPECT_EQ(fine.script.lines[3].wait_for, 500 * kMillisecond);
  EXPECT_EQ(fine.script.lines[4].number, 5);
}

}  // namespace
}  // namespace scenario
