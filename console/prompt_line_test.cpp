/*
 * Tests PromptLine on a simulated PC by typing keys and then reading back video memory, the field
 * buffers and the BIOS cursor. A test that reads an answer queues its keys through the Typist
 * first, because the read does not return until its keys have come. The fixture starts from the
 * main screen, so row 24 holds the function-key bar that a question has to wipe. Tests with a
 * table of cases reuse one fixture, so each read must also start afresh whatever the case before
 * it left in the field.
 */
#include "console/prompt_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/main_screen.h"
#include "platform/pc/key_codes.h"

namespace console {
namespace {

namespace keys = platform::keys;
using platform::Nanos;

// Types a script of keys into the 16-key BIOS buffer, topping it up in virtual
// time as the program reads. A program that waits for a key the script does not
// have is stopped instead of waiting for ever.
class Typist {
 public:
  // The machine calls back through a plain function pointer, so `context` carries this object to
  // Fire. No event is scheduled until the first Type or TypeText.
  explicit Typist(platform::Pc& pc) : pc_(pc) {
    event_.fire = &Typist::Fire;
    event_.context = this;
    pc_.machine.Register(&event_);
  }
  // The event lives inside this object and points back to it, so it must leave the machine before
  // the object goes.
  ~Typist() { pc_.machine.Cancel(&event_); }

  // Appends to the script, so consecutive calls join up: TypeText("abc") and then Type({kEnter})
  // give four keys in that order.
  void Type(const std::vector<uint16_t>& script) {
    script_.insert(script_.end(), script.begin(), script.end());
    TopUp();
  }
  void TypeText(const std::string& text) {
    for (char c : text) script_.push_back(keys::ForCharacter(c));
    TopUp();
  }

 private:
  // While part of the script is still unpushed, the buffer is looked at again after each
  // millisecond of virtual time.
  static constexpr Nanos kKeyInterval = platform::kMillisecond;
  // Once the whole script is pushed, the next look comes after 60 virtual seconds. If keys are
  // still waiting then, OnFire sets another 60 seconds rather than stopping the program.
  static constexpr Nanos kGiveUpAfter = 60 * platform::kSecond;

  static void Fire(void* self) { static_cast<Typist*>(self)->OnFire(); }

  void OnFire() {
    // Both conditions count: a finished script with keys still in the buffer is no deadlock, and
    // an empty buffer with script left is simply refilled. The exception fails the test instead of
    // leaving it hanging.
    if (next_ == script_.size() && pc_.bios.KeysWaiting() == 0) {
      throw std::runtime_error("the program waits for a key the test did not type");
    }
    TopUp();
  }

  // Pushes as many keys as fit and then sets the next look. For a script of 66 keys, 16 go in at
  // once and the rest follow as reads make room; next_ marks the first key not yet pushed.
  void TopUp() {
    while (next_ < script_.size() && pc_.bios.KeysWaiting() < platform::Bios::kKeyBufferSize) {
      pc_.bios.PushKey(script_[next_++]);
    }
    const Nanos wait = next_ < script_.size() ? kKeyInterval : kGiveUpAfter;
    // Scheduled on every pass, even with nothing left to push, because this event is also what
    // ends a wait for a missing key.
    pc_.machine.Schedule(&event_, pc_.machine.Now() + wait);
  }

  platform::Pc& pc_;
  platform::Event event_;
  std::vector<uint16_t> script_;
  size_t next_ = 0;
};

// Members are built from top to bottom and later ones refer to earlier ones: the prompt line to
// the screen, keyboard and beeper, the typist to the machine. Destruction runs the other way, so
// the typist can still cancel its event. Keep that order when adding members.
class PromptLineTest : public ::testing::Test {
 protected:
  PromptLineTest() {
    // Has to come before the drawing, as it picks the video segment that Cell uses and clears the
    // screen.
    screen.SetVideoMode();
    DrawMainScreen(screen);
    timer.InstallTickHook();
  }

  // Reads only the character byte of each cell; RowAttributes reads the byte after it.
  std::string RowText(int row, int from = 0, int count = kColumns) {
    std::string text;
    for (int c = from; c < from + count; ++c) text += static_cast<char>(*screen.Cell(Pos(row, c)));
    return text;
  }
  // The attributes of a run of cells, as 'r' (reverse) and '.' (normal).
  std::string RowAttributes(int row, int from = 0, int count = kColumns) {
    std::string attributes;
    for (int c = from; c < from + count; ++c) {
      const uint8_t attribute = screen.Cell(Pos(row, c))[1];
      // Any other attribute becomes '?', which no expected string contains, so a stray colour
      // fails the comparison.
      attributes += attribute == AttrReverse ? 'r' : attribute == AttrNormal ? '.' : '?';
    }
    return attributes;
  }
  ScreenPos Cursor() {
    const platform::Bios::CursorPosition cursor = pc.bios.GetCursorPosition();
    return Pos(cursor.row, cursor.column);
  }

  // A field of 8 behind a three-character prompt: its bar covers columns 3 to 10.
  static constexpr int kFieldStart = 3;
  // Goes through ReadField directly, so the line has to be cleared here first; otherwise the
  // function-key bar would still show around the field.
  FieldAnswer ReadNameField() {
    prompt_line.ClearPromptLine();
    return prompt_line.ReadField(name_prompt, kPromptLine.top_left);
  }

  platform::VirtualClock clock;
  platform::Pc pc{clock, {}};
  Screen screen{pc};
  Keyboard keyboard{pc};
  TickTimer timer{pc};
  Beeper beeper{pc, timer};
  PromptLine prompt_line{screen, keyboard, beeper};
  Typist typist{pc};
  EntryNameInput name_field;
  Prompt name_prompt{"Q? ", name_field};
};

// Separates a cancelled answer from an accepted empty one: both have length 0, so only `accepted`
// tells them apart.
TEST_F(PromptLineTest, EscapeAndCtrlBreakCancelWhileEnterAcceptsAnEmptyField) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    bool accepted;
  };
  const Case cases[] = {
      {"Esc", {keys::kEsc}, false},
      {"Ctrl-Break", {keys::kCtrlBreak}, false},
      {"Esc after typing", {keys::ForCharacter('a'), keys::ForCharacter('b'), keys::kEsc}, false},
      {"Enter on an empty field", {keys::kEnter}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with junk so that the NUL checked below must come from this read and not from an
    // earlier case.
    name_field.buffer.fill('#');
    typist.Type(c.keys);
    const FieldAnswer answer = ReadNameField();
    EXPECT_EQ(answer.accepted, c.accepted);
    EXPECT_EQ(answer.length, 0);
    if (c.accepted) {
      EXPECT_EQ(answer.text, name_field.buffer.data());
      EXPECT_EQ(name_field.buffer[0], '\0');
    }
    // Nothing may be left over, or the next case would read this one's keys.
    EXPECT_EQ(pc.bios.KeysWaiting(), 0);
  }
}

// Twelve columns take in the three of the prompt, the eight of the bar and one beyond, which shows
// that the bar stops at column 10. The typed letters leave the reverse attribute in place.
TEST_F(PromptLineTest, LettersAreShownAndStoredInUpperCaseInsideTheBar) {
  typist.TypeText("abc");
  typist.Type({keys::kEnter});
  const FieldAnswer answer = ReadNameField();

  ASSERT_TRUE(answer.accepted);
  EXPECT_EQ(answer.length, 3);
  EXPECT_STREQ(answer.text, "ABC");
  EXPECT_EQ(name_field.current_length, 3);
  EXPECT_EQ(RowText(24, 0, 12), "Q? ABC      ");
  EXPECT_EQ(RowAttributes(24, 0, 12), "...rrrrrrrr.");
  EXPECT_EQ(Cursor(), Pos(24, kFieldStart + 3));
}

// The decision rests on the low byte of the key code, the character, and not on the scan code
// above it. So 0x1E00, 0x1E01 and 0x48E0 are refused for their low bytes 0x00, 0x01 and 0xE0,
// while 0x0E7F just passes with 0x7F.
TEST_F(PromptLineTest, OnlyCharactersFrom0x21To0x7FAreTaken) {
  struct Case {
    const char* name;
    uint16_t key;
    char stored;  // 0: refused
  };
  const Case cases[] = {
      {"blank", keys::ForCharacter(' '), 0},
      {"Tab", keys::kTab, 0},
      {"Up", keys::kUp, 0},
      {"Down", keys::kDown, 0},
      {"Left", keys::kLeft, 0},
      {"Right", keys::kRight, 0},
      {"F1", keys::F(1), 0},
      {"Shift-F10", keys::ShiftF(10), 0},
      {"Alt-A", 0x1E00, 0},
      {"grey Up with its 0xE0 prefix", 0x48E0, 0},
      {"Ctrl-A", 0x1E01, 0},
      {"!", keys::ForCharacter('!'), '!'},
      {"~", keys::ForCharacter('~'), '~'},
      {"z", keys::ForCharacter('z'), 'Z'},
      {"Ctrl-Backspace (0x7F)", 0x0E7F, '\x7F'},
      {"keypad +", keys::kKeypadPlus, '+'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Enter ends the read, so a refused key shows up as an accepted answer of length 0.
    typist.Type({c.key, keys::kEnter});
    const FieldAnswer answer = ReadNameField();
    ASSERT_TRUE(answer.accepted);
    if (c.stored == 0) {
      EXPECT_EQ(answer.length, 0);
      EXPECT_EQ(RowText(24, kFieldStart, 8), std::string(8, ' '));
      EXPECT_EQ(Cursor(), Pos(24, kFieldStart));
    } else {
      EXPECT_EQ(answer.length, 1);
      EXPECT_EQ(answer.text[0], c.stored);
      EXPECT_EQ(*screen.Cell(Pos(24, kFieldStart)), static_cast<uint8_t>(c.stored));
      EXPECT_EQ(Cursor(), Pos(24, kFieldStart + 1));
    }
    EXPECT_EQ(RowAttributes(24, kFieldStart, 8), "rrrrrrrr");
  }
}

// Buffer, length, cells and cursor must agree after each correction. In the last case eight
// letters fill the field, the Backspace makes it seven, and the final c fits again as the eighth.
TEST_F(PromptLineTest, BackspaceRemovesTheLastCharacterAndBlanksItsCell) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    const char* stored;
    const char* shown;  // the eight cells of the bar
  };
  const uint16_t a = keys::ForCharacter('a');
  const uint16_t b = keys::ForCharacter('b');
  const uint16_t c = keys::ForCharacter('c');
  const uint16_t bs = keys::kBackspace;
  const Case cases[] = {
      {"one back", {a, b, c, bs}, "AB", "AB      "},
      {"two back", {a, b, c, bs, bs}, "A", "A       "},
      {"all gone and more", {a, b, bs, bs, bs, bs}, "", "        "},
      {"on an empty field", {bs, a}, "A", "A       "},
      {"typed over", {a, b, bs, c}, "AC", "AC      "},
      {"out of a full field", {a, b, c, a, b, c, a, b, bs, c}, "ABCABCAC", "ABCABCAC"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    typist.Type(t.keys);
    typist.Type({keys::kEnter});
    const FieldAnswer answer = ReadNameField();
    ASSERT_TRUE(answer.accepted);
    EXPECT_STREQ(answer.text, t.stored);
    EXPECT_EQ(answer.length, std::strlen(t.stored));
    EXPECT_EQ(RowText(24, kFieldStart, 8), t.shown);
    EXPECT_EQ(RowAttributes(24, kFieldStart, 8), "rrrrrrrr");
    EXPECT_EQ(Cursor(), Pos(24, kFieldStart + static_cast<int>(std::strlen(t.stored))));
  }
}

// The prompt takes 3 of the 80 columns, so a bar of `width` leaves 77 - width normal cells. Even
// the widest, 63, ends at column 65, short of the last function-key label at column 68, so only
// clearing the whole row removes that one.
TEST_F(PromptLineTest, TheBarIsExactlyTheFieldsMaximumLengthWide) {
  ChoiceInput choice;
  NumberInput number;
  AnimationListNameInput list_name;
  struct Case {
    Prompt prompt;
    int width;
  };
  const Case cases[] = {
      {{"Q? ", choice}, 1},
      {{"Q? ", number}, 5},
      {{"Q? ", name_field}, 8},
      {{"Q? ", list_name}, 25},
      {{"Q? ", prompt_line.FileNameField}, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    DrawMainScreen(screen);  // the function-key bar's reverse labels must not survive either
    typist.Type({keys::kEsc});
    prompt_line.ClearPromptLine();
    prompt_line.ReadField(c.prompt, kPromptLine.top_left);
    EXPECT_EQ(RowAttributes(24), "..." + std::string(c.width, 'r') + std::string(77 - c.width, '.'));
    EXPECT_EQ(RowText(24), "Q? " + std::string(77, ' '));
  }
}

// Of the 65 characters typed, y and z find the field full and are dropped, while the Enter after
// them still works. The prompt's 11 columns and the 63 of the field put the cursor at column 74.
TEST_F(PromptLineTest, AFullFileNameRefusesMoreAndEndsWithTheNulInItsLastByte) {
  prompt_line.FileNameField.buffer.fill('#');
  typist.TypeText(std::string(63, 'x') + "yz");
  typist.Type({keys::kEnter});
  const FieldAnswer answer = prompt_line.ReadFileName();

  ASSERT_TRUE(answer.accepted);
  EXPECT_EQ(answer.length, 63);
  EXPECT_EQ(std::string(answer.text), std::string(63, 'X'));
  EXPECT_EQ(prompt_line.FileNameField.buffer[63], '\0');
  EXPECT_EQ(RowText(24), "File name? " + std::string(63, 'X') + std::string(6, ' '));
  EXPECT_EQ(RowAttributes(24), std::string(11, '.') + std::string(63, 'r') + std::string(6, '.'));
  EXPECT_EQ(Cursor(), Pos(24, 74));
}

// Guards the layout of the field: the buffer must follow the length word with no gap, or a program
// given the record would read the wrong path.
TEST_F(PromptLineTest, TheAcceptedFileNameIsAFileRecordFromItsLengthWordOn) {
  typist.TypeText("a:\\dir\\game.prg");
  typist.Type({keys::kEnter});
  ASSERT_TRUE(prompt_line.ReadFileName().accepted);

  // The bytes as a DOS program sees the record: the length word, then the path at once.
  const FileNameInput& field = prompt_line.FileNameField;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&field.current_length);
  // Fifteen characters, stored as a little-endian word: 15, then 0.
  EXPECT_EQ(bytes[0], 15);
  EXPECT_EQ(bytes[1], 0);
  // Sixteen bytes compared for fifteen characters, so the terminating NUL is checked as well.
  EXPECT_EQ(std::memcmp(bytes + 2, "A:\\DIR\\GAME.PRG", 16), 0);
  EXPECT_EQ(field.maximum_length, 63);
}

// The value wraps but the digits typed are still counted: 70000 - 65536 = 4464, with length 5. One
// non-digit spoils the whole answer, so "12a" is not read as 12.
TEST_F(PromptLineTest, ReadNumberTakesDecimalDigitsModulo65536) {
  NumberInput number;
  const Prompt prompt{"How many? ", number};
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    bool ok;
    uint16_t value;
    uint16_t length;
  };
  auto digits = [](const std::string& text) {
    std::vector<uint16_t> codes;
    for (char c : text) codes.push_back(keys::ForCharacter(c));
    codes.push_back(keys::kEnter);
    return codes;
  };
  std::vector<uint16_t> escaped = digits("12");
  // Replaces the Enter that digits() appended, so valid digits are cancelled rather than accepted.
  escaped.back() = keys::kEsc;
  // The colon and the slash are the characters directly after '9' and directly before '0', which
  // catches a range check that is off by one at either end.
  const Case cases[] = {
      {"leading zeros", digits("0012"), true, 12, 4},
      {"70000 wraps", digits("70000"), true, 4464, 5},
      {"the largest", digits("65535"), true, 65535, 5},
      {"65536 wraps to 0", digits("65536"), true, 0, 5},
      {"a 6th digit is refused", digits("123456"), true, 12345, 5},
      {"zero", digits("0"), true, 0, 1},
      {"nine", digits("9"), true, 9, 1},
      {"nineteen", digits("19"), true, 19, 2},
      {"eight and nine", digits("89"), true, 89, 2},
      {"a colon is no digit", digits("1:"), false, 0, 0},
      {"a slash is no digit", digits("/"), false, 0, 0},
      {"a letter after digits", digits("12a"), false, 0, 0},
      {"a letter alone", digits("x"), false, 0, 0},
      {"a sign", digits("-1"), false, 0, 0},
      {"empty", digits(""), false, 0, 0},
      {"Esc", {keys::kEsc}, false, 0, 0},
      {"Esc after digits", escaped, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    typist.Type(c.keys);
    const NumberAnswer answer = prompt_line.ReadNumber(prompt);
    EXPECT_EQ(answer.ok, c.ok);
    // Value and length are compared only for a good answer; the zeros in the failing rows are
    // fillers.
    if (c.ok) {
      EXPECT_EQ(answer.value, c.value);
      EXPECT_EQ(answer.length, c.length);
    }
    EXPECT_EQ(RowText(24, 0, 10), "How many? ");
  }
}

// Calls ReadNumber on the untouched main screen, with no ClearPromptLine here, so the clean row
// must be its own doing. The widths add up to the row: 3 + 5 + 72 = 80.
TEST_F(PromptLineTest, ReadNumberClearsTheFunctionKeyBarFirst) {
  NumberInput number;
  typist.Type({keys::kEsc});
  prompt_line.ReadNumber({"N? ", number});
  EXPECT_EQ(RowText(24), "N? " + std::string(77, ' '));
  EXPECT_EQ(RowAttributes(24), "..." + std::string(5, 'r') + std::string(72, '.'));
}

// Notes at each speaker change how many keys are still in the buffer, which ties the sound to the
// reading of keys without looking at the time.
struct ToneLog : platform::SpeakerListener {
  explicit ToneLog(platform::Bios& bios_) : bios(bios_) {}
  void SpeakerChanged(Nanos, bool sounding, uint32_t) override {
    changes.push_back({sounding, bios.KeysWaiting()});
  }
  struct Change {
    bool sounding;
    int keys_waiting;
  };
  platform::Bios& bios;
  std::vector<Change> changes;
};

// The beep must be over before the key is taken, and a second key typed ahead must survive for
// whoever reads next. Esc has no special meaning here; it is dropped like another key.
TEST_F(PromptLineTest, ShowMessageAndWaitBeepsBeforeItTakesExactlyOneKey) {
  ToneLog log(pc.bios);
  pc.pit.SetListener(&log);
  typist.Type({keys::kEsc, keys::ForCharacter('a')});

  prompt_line.ShowMessageAndWait("Can't load this file.");

  // Three tones and the speaker off, all heard while both keys still waited.
  ASSERT_EQ(log.changes.size(), 4u);
  for (const ToneLog::Change& change : log.changes) EXPECT_EQ(change.keys_waiting, 2);
  EXPECT_FALSE(log.changes.back().sounding);
  // The Esc went to the message; the next key is still there for the caller.
  ASSERT_EQ(pc.bios.KeysWaiting(), 1);
  EXPECT_EQ(keyboard.ReadKey(), keys::ForCharacter('a'));

  const std::string shown = "Can't load this file.  Press a key...";
  EXPECT_EQ(RowText(24), shown + std::string(80 - shown.size(), ' '));
  EXPECT_EQ(RowAttributes(24), std::string(80, '.'));
  EXPECT_EQ(Cursor(), Pos(24, static_cast<int>(shown.size())));
  // The log is a local while the timer chip belongs to the fixture and lives longer, so the
  // pointer is withdrawn before the log goes.
  pc.pit.SetListener(nullptr);
}

// No keys are typed, since ShowPrompt must not wait. The text has 32 characters, so the cursor
// ends at column 32.
TEST_F(PromptLineTest, ShowPromptWipesTheBarAndLeavesTheCursorAfterItsText) {
  const Nanos before = clock.Now();
  const std::string text = "Loading debugger, please wait...";
  prompt_line.ShowPrompt(text.c_str());

  EXPECT_EQ(RowText(24), text + std::string(80 - text.size(), ' '));
  EXPECT_EQ(RowAttributes(24), std::string(80, '.'));
  EXPECT_EQ(Cursor(), Pos(24, static_cast<int>(text.size())));
  EXPECT_EQ(clock.Now(), before);  // returns at once, no key taken
  EXPECT_EQ(RowText(22), std::string(kStatusLineText));  // the prompt line only
}

}  // namespace
}  // namespace console
