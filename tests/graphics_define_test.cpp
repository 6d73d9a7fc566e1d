// D: the define dialogs, their checks, what they send and what the editor's result shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support/graphics_scenario.h"

namespace scenario {
namespace {

using C = EditorCommand;

// Marks an answer that is the Esc key instead of text. Define compares it by content, so these
// five characters can't be typed as a real answer.
constexpr char kEscape[] = "<Esc>";
constexpr char kOutOfRangeMessage[] = "The last value you entered was out of range. ";
constexpr char kCantTalk[] = "Can't talk to the debugger board.  Please reset the Nintendo.";

// D, then each answer typed and entered (or Esc), a little time after each.
void Define(GraphicsRun& run, const std::vector<std::string>& answers) {
  // An answer list has to stop at the answer that ends the dialog, because later keys would reach
  // the editor mode as commands. That is why a refused width comes with no height in the tables.
  run.Press({keys::ForCharacter('d')}, 100 * kMillisecond);
  for (const std::string& answer : answers) {
    if (answer == kEscape) {
      run.Press({keys::kEsc}, 100 * kMillisecond);
    } else {
      run.Answer(answer, 100 * kMillisecond);
    }
  }
  // Leaves time for the define exchanges and the directory fetch that follows, so that callers
  // compare finished command lists.
  run.sim->RunFor(3 * kSecond);
}

// Offsets 0-11 of a request: the type letter, the name to 8, then the three parameters.
std::vector<uint8_t> Definition(char type, const std::string& name, uint8_t a, uint8_t b, uint8_t c) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(type)};
  // Eight blanks are added and the result cut back to eight, which pads and shortens in one step:
  // WALK becomes WALK and four blanks.
  const std::string padded = (name + std::string(8, ' ')).substr(0, 8);
  bytes.insert(bytes.end(), padded.begin(), padded.end());
  bytes.insert(bytes.end(), {a, b, c});
  return bytes;
}

std::vector<uint8_t> First12(const MailboxBlock& block) { return std::vector<uint8_t>(block.begin(), block.begin() + 12); }

// How a dialog ends: with one Define request, with a message that waits for a key, or back at the
// editor with no request and no message.
enum class Ends { kSent, kOutOfRange, kSilently };

// Size limits look at the product as well as each side: a background of 62 * 252 = 15,624 passes,
// and a sprite of 8 * 8 = 64 does but 8 * 12 = 96 does not. Block choice 2 for a sprite travels as
// bit 7 of the base sprite, so 5 is sent as 0x85.
TEST(DefineDialog, EachTypesValuesAreCheckedAndSentAsTheirLowBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    Ends ends;
    std::vector<uint8_t> sent;  // offsets 0-11 of the Define request
  };
  // Numbers wrap at 65536, so 65551 is 15. Choices and the object width are judged by their low
  // byte: 257 is 1, 264 is 8, and 256 is 0 and refused. The sprite height is judged whole: 32774
  // is 0x8006, whose low byte 6 would pass, and doubled it would wrap to 65548 - 65536 = 12.
  // Palette values go unjudged, and 300 is sent as 300 - 256 = 44, 0x2C.
  const Case cases[] = {
      {"background 4 by 252", {"WALK", "B", "1", "4", "252"}, Ends::kSent, Definition('B', "WALK", 1, 4, 252)},
      {"background 252 by 252 is too large", {"WALK", "B", "1", "252", "252"}, Ends::kOutOfRange, {}},
      {"background 62 by 252, the largest at 15,624", {"WALK", "b", "2", "62", "252"}, Ends::kSent,
       Definition('B', "WALK", 2, 62, 252)},
      {"background width 3: the height is not asked", {"WALK", "B", "1", "3"}, Ends::kOutOfRange, {}},
      {"background height 253", {"WALK", "B", "1", "4", "253"}, Ends::kOutOfRange, {}},
      {"a choice of 257 is 1", {"W", "B", "257", "4", "4"}, Ends::kSent, Definition('B', "W", 1, 4, 4)},
      {"a choice of 258 is 2", {"W", "B", "258", "4", "4"}, Ends::kSent, Definition('B', "W", 2, 4, 4)},
      {"a choice of 256", {"W", "B", "256"}, Ends::kOutOfRange, {}},
      {"a choice of 3", {"W", "B", "3"}, Ends::kOutOfRange, {}},
      {"character set 15", {"FONT", "C", "15"}, Ends::kSent, Definition('C', "FONT", 0x0F, 0, 0)},
      {"character set 16", {"FONT", "C", "16"}, Ends::kOutOfRange, {}},
      {"numbers count modulo 65536: 65551 is 15", {"FONT", "C", "65551"}, Ends::kSent, Definition('C', "FONT", 15, 0, 0)},
      {"object of 2 by 2 blocks, 8 wide", {"ROCK", "O", "2", "8", "6"}, Ends::kSent, Definition('O', "ROCK", 2, 8, 6)},
      {"object 9 wide in 2 by 2 blocks", {"ROCK", "O", "2", "9"}, Ends::kOutOfRange, {}},
      {"object 0 wide", {"ROCK", "O", "1", "0"}, Ends::kOutOfRange, {}},
      {"object 264 wide is 8", {"ROCK", "O", "1", "264", "12"}, Ends::kSent, Definition('O', "ROCK", 1, 8, 12)},
      {"object 7 high in 2 by 2 blocks", {"ROCK", "O", "2", "8", "7"}, Ends::kOutOfRange, {}},
      {"palette values unchecked", {"GLOW", "P", "9", "300", "1"}, Ends::kSent, Definition('P', "GLOW", 9, 0x2C, 1)},
      {"sprite of 1 by 2 blocks", {"HERO", "S", "2", "5", "8", "6"}, Ends::kSent, Definition('S', "HERO", 0x85, 8, 6)},
      {"sprite 8 by 8, the largest area", {"HERO", "S", "1", "63", "8", "8"}, Ends::kSent,
       Definition('S', "HERO", 63, 8, 8)},
      {"sprite 8 by 12 is too large", {"HERO", "S", "1", "0", "8", "12"}, Ends::kOutOfRange, {}},
      {"sprite 1 by 2 blocks, 7 high", {"HERO", "S", "2", "0", "1", "7"}, Ends::kOutOfRange, {}},
      {"sprite 32774 high would wrap to 12 if doubled in 16 bits", {"HERO", "S", "2", "0", "2", "32774"},
       Ends::kOutOfRange, {}},
      {"base sprite 64", {"HERO", "S", "1", "64"}, Ends::kOutOfRange, {}},
      {"sprite 9 wide", {"HERO", "S", "1", "0", "9"}, Ends::kOutOfRange, {}},
      {"a number with a letter in it", {"HERO", "S", "1X"}, Ends::kSilently, {}},
      {"an empty number", {"HERO", "B", ""}, Ends::kSilently, {}},
      {"Esc at a number", {"HERO", "C", kEscape}, Ends::kSilently, {}},
      {"Esc at the name", {kEscape}, Ends::kSilently, {}},
      {"an empty name", {""}, Ends::kSilently, {}},
      {"Esc at the type", {"HERO", kEscape}, Ends::kSilently, {}},
      {"a wrong type is asked again, the name kept", {"TILES", "X", "7", "C", "3"}, Ends::kSent,
       Definition('C', "TILES", 3, 0, 0)},
      {"an animation kind other than S or O", {"RUN", "A", "Q"}, Ends::kSilently, {}},
      {"an animation frequency of 1", {"RUN", "A", "S", "1"}, Ends::kSilently, {}},
      {"an animation frequency of 256", {"RUN", "A", "O", "256"}, Ends::kSilently, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRun run(Entries(1));
    // Drops the requests of the directory fetch made on entering the mode, so the lists below hold
    // only what the dialog caused.
    run.Forget();
    Define(run, c.answers);
    const std::vector<MailboxBlock> defines = run.Requests(C::kDefine);
    // An out-of-range answer differs from a silent end only by its message. Once Enter has
    // dismissed it, the case falls through and shares the checks: no command sent, function key
    // bar back.
    switch (c.ends) {
      case Ends::kSent:
        ASSERT_EQ(defines.size(), 1u);
        EXPECT_EQ(First12(defines[0]), c.sent);
        EXPECT_EQ(run.Commands(), std::vector<C>{C::kDefine} + DirectoryFetch(2)) << "then the directory again";
        break;
      case Ends::kOutOfRange:
        EXPECT_EQ(run.PromptRow(), WithPressAKey(kOutOfRangeMessage));
        run.Press({keys::kEnter}, 100 * kMillisecond);
        [[fallthrough]];
      case Ends::kSilently:
        EXPECT_TRUE(run.Commands().empty());
        EXPECT_EQ(run.PromptRow(), Padded(std::string(console::kFunctionKeyBarText))) << "the screen restored";
        break;
    }
  }
}

TEST(DefineDialog, AsksEachQuestionOnThePromptLine) {
  GraphicsRun run(Entries(1));
  run.Press({keys::ForCharacter('D')}, 100 * kMillisecond);
  EXPECT_EQ(run.PromptRow(), Padded("What is the 8 char name to use (Esc to cancel)?"));
  // The question is 47 characters long, so the eight cells of the name field are columns 47 to 54.
  for (int column = 47; column < 55; ++column) EXPECT_EQ(run.sim->Attr(24, column), 0x70);
  run.Answer("hero", 100 * kMillisecond);
  EXPECT_EQ(run.PromptRow(),
            Padded("Define (A)nimation, (B)ackground, (O)bject, (C)harset, (P)alette, (S)prite?"));
  const std::size_t tones = run.sim->Tones().size();
  // Half a second lets the beep finish, so that all four of its tone changes, three tones and off,
  // are counted.
  run.Answer("z", 500 * kMillisecond);
  EXPECT_EQ(run.sim->Tones().size(), tones + 4) << "a beep for a wrong type";
  EXPECT_EQ(run.PromptRow(),
            Padded("Define (A)nimation, (B)ackground, (O)bject, (C)harset, (P)alette, (S)prite?"));
  run.Answer("s", 100 * kMillisecond);
  EXPECT_EQ(run.PromptRow(), Padded("You can use 1 by 1 blocks or 1 by 2.  Your choice (1 or 2)?"));
  run.Answer("1", 100 * kMillisecond);
  EXPECT_EQ(run.PromptRow(), Padded("What is the base sprite (0-63) to be used?"));
  run.Press({keys::kEsc}, 100 * kMillisecond);
}

TEST(DefineDialog, TheEditorsResultsAndAFailedExchange) {
  struct Case {
    uint8_t result;
    bool served;
    const char* message;
  };
  // Results 1 to 3 have their own texts, and 4 and 255 stand for the values beyond them, which
  // share one. In the last row the result does not matter, because the request is left unanswered.
  const Case cases[] = {
      {1, true, "There isn't enough memory in the Nintendo to add this."},
      {2, true, "This name is already in use by another deffinition."},
      {3, true, "This character set is already named."},
      {4, true, "The GRAPHICS EDITOR wouldn't do it, but the err # is illegal!"},
      {255, true, "The GRAPHICS EDITOR wouldn't do it, but the err # is illegal!"},
      {0, false, kCantTalk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.result});
    GraphicsRun run(Entries(1));
    run.editor.define_result = c.result;
    run.editor.unserved = c.served ? 0 : 1;
    run.Forget();
    Define(run, {"FONT", "C", "2"});
    EXPECT_EQ(run.PromptRow(), WithPressAKey(c.message));
    run.Press({keys::kEnter}, kSecond);
    EXPECT_EQ(run.Commands(), std::vector<C>{C::kDefine}) << "no directory fetch after a refusal";
    EXPECT_EQ(run.PromptRow(), Padded(std::string(console::kFunctionKeyBarText)));
  }
}

TEST(DefineDialog, AnAnimationSendsItsDefinitionNameAndEveryListEntryByPosition) {
  GraphicsRun run(Entries(1));
  // The list exercises the reader: lines end in CR LF, the second name has a blank in front that
  // must go, and the third, STEP3LONGER, is cut to STEP3LON.
  WriteFile(run.sim->PathOf("walk.lst"), {'S', 'T', 'E', 'P', '1', '\r', '\n', ' ', 'S', 'T', 'E', 'P', '2', '\r', '\n',
                                          'S', 'T', 'E', 'P', '3', 'L', 'O', 'N', 'G', 'E', 'R', '\r', '\n'});
  run.Forget();
  // The file name is not among these answers, so Define returns with the dialog waiting at that
  // question, which is checked before it is answered.
  Define(run, {"WALK", "A", "s", "10"});
  EXPECT_EQ(run.PromptRow().substr(0, 54), "What is the name of the file with the animation list? ");
  run.Answer("walk.lst", 6 * kSecond);
  EXPECT_EQ(run.Commands(), (std::vector<C>{C::kDefine, C::kAnimationName, C::kAnimationEntry, C::kAnimationEntry,
                                            C::kAnimationEntry} +
                             DirectoryFetch(2)));
  // For an animation the three parameters are the kind in upper case, the number of names in the
  // list, and the frequency: S, 3, 10.
  EXPECT_EQ(First12(run.Requests(C::kDefine).at(0)), Definition('A', "WALK", 'S', 3, 10));
  const MailboxBlock name = run.Requests(C::kAnimationName).at(0);
  EXPECT_EQ(NameOf(name), "WALK    ");
  // In the definition the name sits at offsets 1 to 8 behind the type letter; here it starts at
  // offset 0. Offset 8 therefore still holds the eighth name character, a blank for WALK.
  EXPECT_EQ(name[8], ' ') << "the name's last character stays";
  EXPECT_EQ(std::vector<uint8_t>(name.begin() + 9, name.begin() + 12), (std::vector<uint8_t>{'S', 3, 10}));
  const std::vector<MailboxBlock> entries = run.Requests(C::kAnimationEntry);
  const char* const names[] = {"STEP1   ", "STEP2   ", "STEP3LON"};
  for (uint8_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(int{i});
    EXPECT_EQ(NameOf(entries[i]), names[i]);
    // The position counts from zero, so the three entries carry 0, 1 and 2, while offset 10 keeps
    // the count.
    EXPECT_EQ(entries[i][8], i);
    EXPECT_EQ(entries[i][10], 3);
  }
}

TEST(DefineDialog, AnAnimationStopsAtABadListOrAFailedStep) {
  // N0 to N254, each ended by CR alone: the longest list allowed. One more name makes the 256 that
  // are refused.
  std::string names_255;
  for (int i = 0; i < 255; ++i) names_255 += "N" + std::to_string(i) + "\r";
  const std::string names_256 = names_255 + "N255\r";
  // The last entry counts as sent even though it goes unanswered, so all 255 are expected.
  std::vector<C> every_entry_sent = {C::kDefine, C::kAnimationName};
  every_entry_sent.insert(every_entry_sent.end(), 255, C::kAnimationEntry);
  struct Case {
    const char* what;
    std::string list;  // the file's contents; no file when empty
    std::function<void(graphics::test::ScriptedEditor&)> editor;
    const char* message;
    std::vector<C> commands;
  };
  const Case cases[] = {
      {"no list file", "", nullptr, "The animation list file could not be found or was bad.", {}},
      {"a list of blank lines", "  \r\r", nullptr, "The animation list must have 1 to 255 entries.", {}},
      {"a list of 256 names", names_256, nullptr, "The animation list must have 1 to 255 entries.", {}},
      {"a list of 255 names is taken: its last entry goes unanswered", names_255,
       [](auto& e) {
         // Byte 13 holds the command and byte 8 the position, so true is returned, and the request
         // left unanswered, only for the last of the 255 entries, position 254.
         e.leave_marker = [](const MailboxBlock& m) {
           return m[13] == static_cast<uint8_t>(C::kAnimationEntry) && m[8] == 254;
         };
       },
       kCantTalk, every_entry_sent},
      {"the editor refuses the definition", "A\rB\r", [](auto& e) { e.define_result = 2; },
       "This name is already in use by another deffinition.", {C::kDefine}},
      {"the editor refuses the name", "A\rB\r", [](auto& e) { e.animation_result = 1; }, kCantTalk,
       {C::kDefine, C::kAnimationName}},
      {"an entry goes unanswered: those before it stay sent", "A\rB\rC\r",
       [](auto& e) {
         // Position 1 is the second name: A and B are sent, B gets no answer, and C is not sent.
         e.leave_marker = [](const MailboxBlock& m) {
           return m[13] == static_cast<uint8_t>(C::kAnimationEntry) && m[8] == 1;
         };
       },
       kCantTalk, {C::kDefine, C::kAnimationName, C::kAnimationEntry, C::kAnimationEntry}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRun run(Entries(1), c.editor);
    if (!c.list.empty()) WriteFile(run.sim->PathOf("RUN.LST"), std::vector<uint8_t>(c.list.begin(), c.list.end()));
    run.Forget();
    Define(run, {"RUN", "A", "O", "2", "run.lst"});
    // Each list entry is one exchange of a little under 0.6 s.
    run.sim->RunFor(3 * kSecond + static_cast<Nanos>(std::count(c.list.begin(), c.list.end(), '\r')) * 600 * kMillisecond);
    EXPECT_EQ(run.PromptRow(), WithPressAKey(c.message));
    // None of these lists ends with a directory fetch: a definition that stops part way returns to
    // the editor without one, even when some entries have been sent.
    EXPECT_EQ(run.Commands(), c.commands);
    run.Press({keys::kEnter}, kSecond);
    EXPECT_EQ(run.PromptRow(), Padded(std::string(console::kFunctionKeyBarText)));
  }
}

}  // namespace
}  // namespace scenario
