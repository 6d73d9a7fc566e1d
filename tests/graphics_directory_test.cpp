// The graphics editor mode: the legend, the directory fetched entry by entry
// and drawn, the cursor, and the select, kill, push and pop keys.
#include <gtest/gtest.h>

#include <cstring>

#include "test_support/graphics_scenario.h"

namespace scenario {
namespace {

constexpr char kCantTalk[] = "Can't talk to the debugger board.  Please reset the Nintendo.";
constexpr char kCantLoad[] = "Can't load the graphics directory.  Please reset the Nintendo.";

struct CursorAt {
  int row;
  int column;
};
CursorAt Cursor(GraphicsRun& run) { return {run.sim->Cursor().row, run.sim->Cursor().column}; }

// A beep is several tones, of which one has the divisor 0x4B0, so counting just that tone while it
// sounds gives one per beep.
std::size_t Beeps(GraphicsRun& run) {
  std::size_t tones = 0;
  for (const platform::Tone& tone : run.sim->Tones()) tones += tone.sounding && tone.divisor == 0x4B0;
  return tones;
}

TEST(GraphicsDirectory, EnteringTheModeDrawsTheLegendAndTheDirectoryUnderIt) {
  GraphicsRun run(Entries(12));
  platform::Simulation& sim = *run.sim;
  EXPECT_EQ(StatusText(sim), "In Graphics editor.                ");
  for (int row = 2; row < 10; ++row) {
    // The legend is one flat run of 80-character rows without separators, so screen row 5 is its
    // characters 240 to 319.
    EXPECT_EQ(sim.Row(row), std::string(graphics::ControllerLegend.data() + (row - 2) * 80, 80)) << row;
    for (int column = 0; column < 80; ++column) ASSERT_EQ(sim.Attr(row, column), 0x07) << row << "," << column;
  }
  EXPECT_EQ(run.Commands(), DirectoryFetch(12));
  // Types run through ABCOPS by entry number: 4 gives P, and 11 % 6 = 5 gives S.
  EXPECT_EQ(CellText(sim, 0), EntryCell('A', "E0"));
  EXPECT_EQ(CellText(sim, 4), EntryCell('P', "E4"));
  EXPECT_EQ(CellText(sim, 11), EntryCell('S', "E11"));
  for (int cell = 12; cell < 55; ++cell) EXPECT_EQ(CellText(sim, cell), std::string(16, ' ')) << cell;
  EXPECT_EQ(Cursor(run).row, 10);
  EXPECT_EQ(Cursor(run).column, 0);
}

// The 55 cells as they show with directory row `top` on screen row 10.
void ExpectCells(GraphicsRun& run, int top) {
  const auto& directory = run.editor.directory;
  for (int cell = 0; cell < 55; ++cell) {
    // The directory is laid out row by row, five entries each. With row 317 on top, cell 52 is
    // entry 1637, the last of 1638, and cells 53 and 54 must be blank.
    const auto entry = static_cast<std::size_t>(top * 5 + cell);
    const std::string expected =
        entry < directory.size()
            ? EntryCell(static_cast<char>(directory[entry][0]), std::string(directory[entry].begin() + 1, directory[entry].end()))
            : std::string(16, ' ');
    EXPECT_EQ(CellText(*run.sim, cell), expected) << "cell " << cell << " with directory row " << top << " on top";
  }
}

void PressEach(GraphicsRun& run, uint16_t key, int times) {
  // One key at a time with 20 ms to handle it keeps the BIOS keyboard buffer from filling; the
  // largest directory takes 328 presses each way.
  for (int i = 0; i < times; ++i) {
    run.sim->Press(key);
    run.sim->RunFor(20 * kMillisecond);
  }
}

TEST(GraphicsDirectory, DirectoriesOfEverySizeUpToTheLast1638Entries) {
  struct Case {
    int entries;
    int last_top_row;  // how far Down scrolls the directory
  };
  // The directory has as many rows as its entries divided by five, rounded up, and 11 rows fit on
  // screen: 56 entries make 12 rows and scroll by 1, 1638 make 328 and scroll by 317.
  const Case cases[] = {{0, 0}, {12, 0}, {55, 0}, {56, 1}, {1638, 317}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    GraphicsRun run(Entries(c.entries));
    EXPECT_EQ(run.Commands(), DirectoryFetch(static_cast<std::size_t>(c.entries)));
    ExpectCells(run, 0);
    // To the last cursor row, then as far as the directory scrolls, and once more.
    PressEach(run, keys::kDown, 10 + c.last_top_row + 1);
    ExpectCells(run, c.last_top_row);
    EXPECT_EQ(Cursor(run).row, 20);
    EXPECT_EQ(Cursor(run).column, 0);
    // And back to the top.
    PressEach(run, keys::kUp, 10 + c.last_top_row + 1);
    ExpectCells(run, 0);
    EXPECT_EQ(Cursor(run).row, 10);
  }
}

TEST(GraphicsDirectory, AThousandSixHundredThirtyNinthEntryIsMoreThanTheProgramHolds) {
  GraphicsRun run(Entries(1639));
  EXPECT_EQ(run.sim->Row(12), Padded("The directory is corrupt or exceeds this programs capacity.                  "));
  // The fetch runs as for any directory of that size, past the entry that no longer fits. Only
  // then does the message take the place of the drawing, and none of the entries that did fit are
  // shown.
  EXPECT_EQ(run.Commands(), DirectoryFetch(1639));
  for (int row : {10, 11, 13, 20}) EXPECT_EQ(run.sim->Row(row), std::string(80, ' ')) << row;
}

TEST(GraphicsDirectory, AnEditorThatNeverAnswersIsAskedForTheFirstEntryForFourSecondsWithoutABeep) {
  GraphicsRun run({}, [](auto& editor) { editor.unserved = 1000; });
  EXPECT_EQ(run.sim->Row(12).substr(0, 60), "         Loading the graphics set directory.  Please wait...");
  const std::size_t beeps = Beeps(run);
  run.sim->RunFor(5 * kSecond);
  EXPECT_EQ(run.sim->Row(12), Padded(kCantLoad));
  EXPECT_EQ(Beeps(run), beeps + 1) << "one beep, for the failure";
  // 72 ticks of exchanges of about 90 ms each.
  const std::vector<EditorCommand> commands = run.Commands();
  // 72 ticks at about 18.2 a second are 3.96 s, and at 90 ms each that is 44 exchanges; the bounds
  // leave a little room either way.
  EXPECT_GE(commands.size(), 40u);
  EXPECT_LE(commands.size(), 46u);
  for (EditorCommand command : commands) EXPECT_EQ(command, EditorCommand::kFirstEntry);
}

TEST(GraphicsDirectory, AfterAFailedLoadTheFirstKeyOnlyLoadsAgain) {
  for (uint16_t key : {keys::kDown, keys::kEnter, keys::ForCharacter('s'), keys::ForCharacter('K')}) {
    SCOPED_TRACE(key);
    GraphicsRun run(Entries(2), [](auto& editor) { editor.unserved = 1000; });
    // Five seconds outlast the four of the failing fetch, so the mode is waiting with its message
    // when the editor starts to answer.
    run.sim->RunFor(5 * kSecond);
    ASSERT_EQ(run.sim->Row(12), Padded(kCantLoad));
    run.editor.unserved = 0;
    run.Forget();
    run.Press({key}, 2 * kSecond);
    EXPECT_EQ(run.Commands(), DirectoryFetch(2));
    EXPECT_EQ(CellText(*run.sim, 1), EntryCell('B', "E1"));
    // Down would have put the cursor on row 11, so row 10 shows that the key's own action was
    // dropped.
    EXPECT_EQ(Cursor(run).row, 10);
    EXPECT_EQ(Cursor(run).column, 0);
    EXPECT_EQ(run.PromptRow(), Padded(std::string(console::kFunctionKeyBarText)));
  }
}

TEST(GraphicsDirectory, ANextEntryThatFailsBeepsAndIsAskedAgain) {
  using C = EditorCommand;
  struct Case {
    const char* what;
    int entries;        // before the kill that reloads the directory
    int first_failing;  // the first of the reload's next-entry requests left unanswered
    int failures;
  };
  const Case cases[] = {
      {"two at the start", 3, 0, 2},
      // The reload takes over 5 s: each entry has 72 ticks of its own, not the load as a whole.
      {"three near the end of a directory longer than 4 s", 54, 50, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRun run(Entries(c.entries));
    int next_entries = 0;
    bool reloading = false;
    // Counting starts at the kill, so next-entry requests of the first load don't shift the
    // indexes. From then on those numbered first_failing up to but not including first_failing +
    // failures go unanswered: 0 and 1 in the first case, 50 to 52 in the second.
    run.editor.leave_marker = [&](const MailboxBlock& request) {
      if (request[graphics::kCommandField] == static_cast<uint8_t>(C::kKill)) reloading = true;
      if (!reloading || request[graphics::kCommandField] != static_cast<uint8_t>(C::kNextEntry)) return false;
      const int index = next_entries++;
      return index >= c.first_failing && index < c.first_failing + c.failures;
    };
    run.Forget();
    const std::size_t beeps = Beeps(run);
    run.Press({keys::ForCharacter('K')}, kSecond);
    EXPECT_EQ(run.PromptRow(), Padded("Do you really want to kill (delete) this entry (Y/any)?"));
    run.Press({keys::ForCharacter('y')}, 2 * kSecond + static_cast<Nanos>(c.entries + c.failures) * 100 * kMillisecond);
    std::vector<C> commands = {C::kKill, C::kFirstEntry};
    // The kill leaves entries - 1. The first comes with the first-entry request, each further one
    // with a next-entry request, and one more request finds the end, so entries - 1 are needed and
    // each failure adds a repeat. With 3 entries and 2 failures that is 4.
    commands.insert(commands.end(), static_cast<std::size_t>(c.entries - 1 + c.failures), C::kNextEntry);
    EXPECT_EQ(run.Commands(), commands);
    EXPECT_EQ(NameOf(run.Requests(C::kKill).at(0)), "E0      ");
    EXPECT_EQ(Beeps(run), beeps + static_cast<std::size_t>(c.failures));
    EXPECT_EQ(CellText(*run.sim, 0), EntryCell('B', "E1"));
    EXPECT_EQ(CellText(*run.sim, 1), EntryCell('C', "E2"));
    EXPECT_EQ(CellText(*run.sim, c.entries - 1), std::string(16, ' '));
    // The last entry keeps its type and name but moves up one cell: of 54 entries, E53 is of type
    // S, because 53 % 6 = 5, and stands in cell 52.
    EXPECT_EQ(CellText(*run.sim, c.entries - 2), EntryCell("ABCOPS"[(c.entries - 1) % 6], "E" + std::to_string(c.entries - 1)));
  }
}

// An entry's reply that comes just after the PC has given up on it, and is
// then sent whole, as a late board sends it: the PC beeps and asks for the
// next entry again, and every cell shows a whole entry of the editor's, in
// its order, never one made of the late reply's bytes. The editor had moved
// on when the PC asked again, so the entry whose reply came late is missing.
TEST(GraphicsDirectory, AnEntryWhoseReplyComesLateIsAskedForAgainAndNothingGarbledShows) {
  GraphicsRun run(Entries(6));
  int next_entries = 0;
  run.editor.leave_marker = [&](const MailboxBlock& request) {
    // The read's first byte waits up to two ticks: this one comes after.
    if (request[graphics::kCommandField] == static_cast<uint8_t>(EditorCommand::kNextEntry) && ++next_entries == 2) {
      // The delay is armed at the moment the editor handles the second next-entry request of the
      // reload, so that it meets the read of that reply.
      run.board().faults().ReplyLate(2 * board::kPcTimerTick, board::ReplyKind::kRead);
    }
    // False lets the editor serve the request as usual; only the reply is late. This is why it has
    // moved on to E4 by the time it is asked again.
    return false;
  };
  const std::size_t beeps = Beeps(run);
  run.Press({keys::ForCharacter('K')}, kSecond);
  run.Press({keys::ForCharacter('y')}, 4 * kSecond);
  EXPECT_EQ(Beeps(run), beeps + 1);
  // E0 was killed and E3 is the late one, so four entries remain and the fifth cell is blank.
  const std::string cells[] = {EntryCell('B', "E1"), EntryCell('C', "E2"), EntryCell('P', "E4"),
                               EntryCell('S', "E5"), std::string(16, ' ')};
  for (int cell = 0; cell < 5; ++cell) EXPECT_EQ(CellText(*run.sim, cell), cells[cell]) << "cell " << cell;
}

TEST(GraphicsDirectory, TheCursorStopsOrWrapsAtTheEdgesAndScrollsOnlyPastThem) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    CursorAt cursor;
    const char* cell_0;  // what the first cell then shows
  };
  // Row 1 on top starts with entry 5 and row 3 with entry 15. Fifteen presses of Down are 10
  // moves, 3 scrolls and 2 without effect. The code 0x4838 is the scan code of keypad 8, 0x48,
  // with its character in the low byte.
  const Case cases[] = {
      {"right along the row", {keys::kRight, keys::kRight}, {10, 32}, "A-E0"},
      {"right from the last column to the first", {keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kRight},
       {10, 0}, "A-E0"},
      {"left from the first column stays", {keys::kLeft}, {10, 0}, "A-E0"},
      {"up on the first row with the directory at its top", {keys::kUp}, {10, 0}, "A-E0"},
      {"down to the last row, then one row scrolls", std::vector<uint16_t>(11, keys::kDown), {20, 0}, "S-E5"},
      {"no further than the directory's end", std::vector<uint16_t>(15, keys::kDown), {20, 0}, "O-E15"},
      {"keypad 8 with NumLock is no arrow", {0x4838}, {10, 0}, "A-E0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRun run(Entries(66));  // 14 rows: the top row goes to 3 at most
    run.Forget();
    for (uint16_t key : c.keys) run.Press({key}, 20 * kMillisecond);
    EXPECT_EQ(Cursor(run).row, c.cursor.row);
    EXPECT_EQ(Cursor(run).column, c.cursor.column);
    // Padding to five characters makes a short name end in a blank, so S-E5 is not matched by
    // S-E53. The expected text itself can have at most five characters.
    EXPECT_EQ(CellText(*run.sim, 0).substr(0, 5), std::string(c.cell_0).append(5 - std::strlen(c.cell_0), ' '));
    EXPECT_TRUE(run.Commands().empty()) << "the cursor asks the editor nothing";
  }
}

TEST(GraphicsDirectory, AnArrowAtTheEndOfItsWayRedrawsNothing) {
  // 60 entries are 12 rows, one more than fit, so the eleventh Down scrolls by one and a twelfth
  // has nowhere to go.
  GraphicsRun run(Entries(60));
  for (int i = 0; i < 11; ++i) run.Press({keys::kDown}, 20 * kMillisecond);  // the top row at its last, 1
  // A redraw would write the cell's characters again; mark one to see.
  const std::vector<uint8_t> before = run.sim->Cells();
  run.Press({keys::kDown}, 100 * kMillisecond);
  EXPECT_EQ(run.sim->Cells(), before);
  EXPECT_EQ(CellText(*run.sim, 0), EntryCell('S', "E5"));
}

TEST(GraphicsDirectory, EnterSelectsTheEntryUnderTheCursorByName) {
  GraphicsRun run(Entries(12));
  run.Forget();
  // One row down is five entries, and two to the right make 7.
  run.Press({keys::kDown, keys::kRight, keys::kRight, keys::kEnter});  // entry 7
  ASSERT_EQ(run.Commands(), std::vector<EditorCommand>{EditorCommand::kSelect});
  const MailboxBlock select = run.Requests(EditorCommand::kSelect).at(0);
  EXPECT_EQ(NameOf(select), "E7      ") << "the name only, not the type";
  EXPECT_EQ(run.PromptRow(), Padded(std::string(console::kFunctionKeyBarText))) << "nothing more is shown";
  // '+' and '-', from either keyboard, carry what the select left in the request.
  run.Forget();
  run.Press({keys::kKeypadPlus, keys::ForCharacter('+'), keys::kKeypadMinus, keys::ForCharacter('-')}, 4 * kSecond);
  using C = EditorCommand;
  EXPECT_EQ(run.Commands(), (std::vector<C>{C::kPushChar, C::kPushChar, C::kPopChar, C::kPopChar}));
  for (const MailboxBlock& push : run.Requests(C::kPushChar)) EXPECT_EQ(NameOf(push), "E7      ");
}

TEST(GraphicsDirectory, EnterAndKWithoutAnEntryUnderTheCursor) {
  struct Case {
    const char* what;
    int entries;
    std::vector<uint16_t> moves;
    const char* message;
  };
  // Two down and three right reach cell 2 * 5 + 3 = 13, beyond entry 11, the last of 12.
  const Case cases[] = {
      {"an empty directory", 0, {}, "There are no entries to select.  Use L to load or D to define."},
      {"past the last of 12 entries", 12, {keys::kDown, keys::kDown, keys::kRight, keys::kRight, keys::kRight},
       "You have not highlighted an entry.  Use the cursor keys to pick one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRun run(Entries(c.entries));
    for (uint16_t key : c.moves) run.Press({key}, 20 * kMillisecond);
    const std::vector<uint8_t> before = run.sim->Cells();
    const CursorAt cursor = Cursor(run);
    run.Forget();
    run.Press({keys::ForCharacter('k')}, 500 * kMillisecond);
    EXPECT_EQ(run.sim->Cells(), before) << "K does nothing at all";
    run.Press({keys::kEnter}, 500 * kMillisecond);
    const std::string shown = std::string(c.message) + "  Press a key...";
    EXPECT_EQ(run.PromptRow(), Padded(shown.substr(0, 80)));
    // A message too long for the line runs on at the top of the screen, as any text does.
    if (shown.size() > 80) {
      // The second message comes to 84 characters with its key prompt, so its last four, y and
      // three dots, land on row 0. Restoring the screen must therefore cover that row as well as
      // the prompt line.
      EXPECT_EQ(run.sim->Row(0).substr(0, shown.size() - 80), shown.substr(80));
    }
    run.Press({keys::kEsc}, 500 * kMillisecond);
    EXPECT_EQ(run.sim->Cells(), before);
    EXPECT_EQ(Cursor(run).row, cursor.row);
    EXPECT_EQ(Cursor(run).column, cursor.column);
    EXPECT_TRUE(run.Commands().empty());
    EXPECT_FALSE(run.sim->Finished()) << "the key that ends the message is used up";
  }
}

TEST(GraphicsDirectory, KillAsksFirstAndOnlyYesInEitherCaseKills) {
  struct Case {
    uint16_t answer;
    bool kills;
  };
  const Case cases[] = {{keys::ForCharacter('Y'), true}, {keys::ForCharacter('y'), true},
                        {keys::ForCharacter('n'), false}, {keys::kEsc, false}, {keys::kEnter, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    GraphicsRun run(Entries(3));
    const std::vector<uint8_t> before = run.sim->Cells();
    run.Forget();
    // Right moves to the second entry, E1, so that killing the entry under the cursor can be told
    // from killing the first.
    run.Press({keys::kRight, keys::ForCharacter('K')}, 500 * kMillisecond);
    EXPECT_EQ(run.PromptRow(), Padded("Do you really want to kill (delete) this entry (Y/any)?"));
    EXPECT_EQ(Cursor(run).row, 24);
    EXPECT_EQ(Cursor(run).column, 55);
    run.Press({c.answer}, 3 * kSecond);
    if (c.kills) {
      EXPECT_EQ(run.Commands(), std::vector<EditorCommand>{EditorCommand::kKill} + DirectoryFetch(2));
      EXPECT_EQ(NameOf(run.Requests(EditorCommand::kKill).at(0)), "E1      ");
      EXPECT_EQ(CellText(*run.sim, 1), EntryCell('C', "E2"));
    } else {
      EXPECT_TRUE(run.Commands().empty());
      // The snapshot dates from before the cursor moved right, which doesn't matter because the
      // cells don't include the cursor.
      EXPECT_EQ(run.sim->Cells(), before);
    }
    // Esc as an answer is used up by the question and does not end the program.
    EXPECT_FALSE(run.sim->Finished());
  }
}

TEST(GraphicsDirectory, AFailedSelectKillPushOrPopSaysSoAndRestoresTheScreen) {
  struct Case {
    std::vector<uint16_t> keys;
    EditorCommand command;
  };
  // Each list of keys ends with the one that sends the command; K needs its question answered
  // first.
  const Case cases[] = {
      {{keys::kEnter}, EditorCommand::kSelect},
      {{keys::ForCharacter('k'), keys::ForCharacter('y')}, EditorCommand::kKill},
      {{keys::kKeypadPlus}, EditorCommand::kPushChar},
      {{keys::ForCharacter('-')}, EditorCommand::kPopChar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    GraphicsRun run(Entries(2));
    const std::vector<uint8_t> before = run.sim->Cells();
    // Only one request is left unanswered: a second try or a directory fetch would be served and
    // would show in the command list.
    run.editor.unserved = 1;
    run.Forget();
    run.Press(c.keys, 2 * kSecond);
    EXPECT_EQ(run.PromptRow(), WithPressAKey(kCantTalk));
    EXPECT_EQ(run.Commands(), std::vector<EditorCommand>{c.command}) << "asked once, and no directory fetch";
    run.Press({keys::ForCharacter(' ')}, 500 * kMillisecond);
    EXPECT_EQ(run.sim->Cells(), before);
  }
}

}  // namespace
}  // namespace scenario
