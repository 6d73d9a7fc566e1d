#include "board/game_console/graphics_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "board/board.h"
#include "board/game_console/game_console.h"
#include "board/board_test_support.h"

namespace board {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Bytes = std::vector<uint8_t>;
using Code = EditorCommand;

constexpr uint8_t kGraphicsEditorStatus = 0x40;
constexpr uint16_t kMailbox = GraphicsEditor::kMailboxAddress;
constexpr Nanos kEditorPause = 9 * kPcTimerTick;  // the PC's pause of EditorExchange

Bytes Named(std::string_view name) {
  Bytes bytes(8, ' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), bytes.begin());
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A request as the PC writes it: `fields` from offset 0, zeros up to the code,
// the code and the request marker.
Bytes Request(Code code, const Bytes& fields = {}) {
  Bytes block(16, 0x00);
  std::ranges::copy(fields, block.begin());
  block[GraphicsEditor::kCode] = static_cast<uint8_t>(code);
  block[14] = 0xAA;
  block[15] = 0x55;
  return block;
}

Bytes DefineRequest(char type, std::string_view name, uint8_t first, uint8_t second,
                    uint8_t third) {
  return Request(Code::kDefine,
                 Concat({{static_cast<uint8_t>(type)}, Named(name), {first, second, third}}));
}

EntryName NameOf(std::string_view name) {
  EntryName entry;
  std::ranges::copy(Named(name), entry.begin());
  return entry;
}

bool Served(const Bytes& reply) { return reply.size() == 16 && reply[14] == 0x55 && reply[15] == 0xAA; }

class EditorTest : public BoardBench {
 protected:
  // As F3 leaves it: the status written and the console reset.
  void SetUp() override { ResetWithStatus(kGraphicsEditorStatus); }

  GraphicsEditor& editor() { return board_->editor(); }
  std::span<uint8_t, kMemorySize> program() { return board_->program_memory(); }
  std::span<uint8_t, kMemorySize> video() { return board_->video_memory(); }

  // One exchange as the PC makes it: the write frame, its ACK, 32 zeros, the
  // pause, the read frame. Returns the 16 bytes read back.
  Bytes Exchange(const Bytes& request, Nanos pause = 0) {
    Feed(WriteFrame('4', kMailbox, request));
    const std::vector<SentByte> ack = TakeAll();
    EXPECT_EQ(ack.size(), 1u);
    if (ack.empty() || ack[0].byte != kAck) return {};
    now_ = ack[0].at;
    FeedZeros(32);
    now_ += pause;
    Feed(MemoryFrame('2', kMailbox, 16));
    const std::vector<SentByte> sent = TakeAll();
    EXPECT_EQ(sent.size(), 17u);
    if (sent.size() != 17) return {};
    now_ = sent.back().at;
    Bytes reply;
    for (size_t i = 0; i < 16; ++i) reply.push_back(sent[i].byte);
    EXPECT_EQ(sent[16].byte, Xor(reply));
    return reply;
  }

  // The result number of a definition the editor served.
  uint8_t Define(char type, std::string_view name, uint8_t first, uint8_t second = 0,
                 uint8_t third = 0) {
    const Bytes reply = Exchange(DefineRequest(type, name, first, second, third), kEditorPause);
    EXPECT_TRUE(Served(reply));
    return reply.empty() ? 0xEE : reply[0];
  }
  uint8_t Command(Code code, const Bytes& fields = {}) {
    const Bytes reply = Exchange(Request(code, fields), kEditorPause);
    EXPECT_TRUE(Served(reply)) << "code " << int{static_cast<uint8_t>(code)};
    return reply.empty() ? 0xEE : reply[0];
  }

  // The directory as the PC fetches it, each entry as "type-name".
  std::vector<std::string> Directory() {
    std::vector<std::string> entries;
    Code code = Code::kFirstEntry;
    for (size_t i = 0; i < 2000; ++i, code = Code::kNextEntry) {
      const Bytes reply = Exchange(Request(code));
      EXPECT_TRUE(Served(reply));
      if (!Served(reply) || reply[0] == 0xFF) break;
      entries.push_back(std::string(1, static_cast<char>(reply[0])) + "-" +
                        std::string(reply.begin() + 1, reply.begin() + 9));
    }
    return entries;
  }

  Bytes Program(uint32_t from, uint32_t length) {
    return Bytes(program().begin() + from, program().begin() + from + length);
  }
  uint16_t PointerOfEntry(uint32_t index) {
    const uint32_t at = GraphicsSet::kDirectoryOffset + GraphicsSet::kEntrySize * index;
    return static_cast<uint16_t>(program()[at + 9] | program()[at + 10] << 8);
  }

  // Writes `data` into a memory in blocks of 512, as an upload does.
  void Upload(char command, uint16_t address, const Bytes& data) {
    for (size_t at = 0; at < data.size(); at += 512) {
      const size_t length = std::min<size_t>(512, data.size() - at);
      Feed(WriteFrame(command, static_cast<uint16_t>(address + at),
                      Bytes(data.begin() + at, data.begin() + at + length)));
      EXPECT_THAT(TakeBytes(), ElementsAre(kAck));
    }
  }
  // Reads a memory with one read frame, as a download does.
  Bytes Download(char command, uint16_t address, uint16_t length) {
    Feed(MemoryFrame(command, address, length));
    Bytes bytes = TakeBytes();
    EXPECT_EQ(bytes.size(), size_t{length} + 1);
    bytes.resize(length);
    return bytes;
  }

  // Six entries, one of each type, defined through the mailbox.
  void DefineOneOfEach() {
    ASSERT_EQ(Define('B', "FIELD", 1, 4, 4), 0);
    ASSERT_EQ(Define('C', "LETTERS", 3), 0);
    ASSERT_EQ(Define('S', "HERO", 0x85, 2, 3), 0);
    ASSERT_EQ(Define('O', "DOOR", 2, 2, 3), 0);
    ASSERT_EQ(Define('P', "GLOW", 2, 3, 4), 0);
    ASSERT_EQ(Define('A', "WALK", 'S', 3, 5), 0);
  }
};

const std::vector<std::string> kOneOfEach = {"B-FIELD   ", "C-LETTERS ", "S-HERO    ",
                                             "O-DOOR    ", "P-GLOW    ", "A-WALK    "};

TEST_F(EditorTest, NewSetIsEmptyAndUntitled) {
  const Bytes first = Exchange(Request(Code::kFirstEntry));
  EXPECT_EQ(first, Concat({{0xFF}, Named(""), {0, 0, 0, 0, 0x02, 0x55, 0xAA}}));
  EXPECT_EQ(Exchange(Request(Code::kNextEntry))[0], 0xFF);
  const Bytes name = Exchange(Request(Code::kGetSetName), kEditorPause);
  EXPECT_EQ(name, Concat({Named("UNTITLED"), {0, 0, 0, 0, 0, 0x0A, 0x55, 0xAA}}));
  EXPECT_EQ(Program(0, 13), Concat({Named("UNTITLED"), {0, 0, 0, 0, 0xFF}}));
}

// The directory and the structures behind it, byte for byte, as a save keeps them.
TEST_F(EditorTest, DefinitionsLayTheSetOutInProgramMemory) {
  DefineOneOfEach();
  EXPECT_THAT(Directory(), ElementsAreArray(kOneOfEach));
  struct Layout {
    std::string what;
    uint16_t pointer;
    Bytes structure;
  };
  const std::vector<Layout> layouts = {
      {"background: 4 x 4 blocks", 0xCFED, Concat({{1, 4, 4}, Bytes(16, 0)})},
      {"character set 3: its video address", 0x0600, {}},
      {"sprite of 1 by 2 blocks: 2 x 3 x 2 characters", 0xCFDE, Concat({{0x85, 2, 3}, Bytes(12, 0)})},
      {"object: 2 x 3 blocks", 0xCFD5, Concat({{2, 2, 3}, Bytes(6, 0)})},
      {"palette: 16 colours and 2 x 3 x 4 blink colours", 0xCFAA, Concat({{2, 3, 4}, Bytes(40, 0)})},
      {"animation: 3 blank names", 0xCF8F, Concat({{'S', 3, 5}, Bytes(24, ' ')})},
  };
  for (size_t i = 0; i < layouts.size(); ++i) {
    SCOPED_TRACE(layouts[i].what);
    EXPECT_EQ(PointerOfEntry(static_cast<uint32_t>(i)), layouts[i].pointer);
    if (!layouts[i].structure.empty()) {
      EXPECT_EQ(Program(layouts[i].pointer - 0x8000, static_cast<uint32_t>(layouts[i].structure.size())),
                layouts[i].structure);
    }
  }
  EXPECT_EQ(program()[12 + 6 * 11], 0xFF);
  EXPECT_EQ(Program(12, 11), Concat({{'B'}, Named("FIELD"), {0xED, 0xCF}}));
}

TEST_F(EditorTest, DirectoryRepliesKeepTheRestOfTheRequest) {
  ASSERT_EQ(Define('C', "LETTERS", 3), 0);
  // What the previous command left at offsets 9-12 travels on, as the PC sends it.
  Bytes request = Request(Code::kFirstEntry, Concat({Named("SOMETHIN"), {0x11, 0x22, 0x33, 0x44}}));
  EXPECT_EQ(Exchange(request), Concat({{'C'}, Named("LETTERS"), {0x22, 0x33, 0x44, 0, 0x02, 0x55, 0xAA}}));
  EXPECT_EQ(Exchange(Request(Code::kNextEntry))[0], 0xFF);
  EXPECT_EQ(Exchange(Request(Code::kNextEntry))[0], 0xFF);  // and stays at the end
  EXPECT_EQ(Exchange(Request(Code::kFirstEntry))[0], 'C');  // a new walk starts over
}

struct DefineCase {
  std::string what;
  std::vector<Bytes> before;  // definitions served first, each accepted
  Bytes definition;
  uint8_t result;
};
void PrintTo(const DefineCase& c, std::ostream* out) { *out << c.what; }

// After one background of 252 x 62 blocks (15,627 bytes), 4,818 bytes are left
// between the end entry's room and its structure.
const Bytes kBigBackground = DefineRequest('B', "BIG", 1, 252, 62);

class DefineResultTest : public EditorTest, public ::testing::WithParamInterface<DefineCase> {};

TEST_P(DefineResultTest, AnswersItsResultAndOnlyDoneChangesTheSet) {
  const DefineCase& c = GetParam();
  for (const Bytes& definition : c.before) {
    ASSERT_EQ(Exchange(definition, kEditorPause)[0], 0) << c.what;
  }
  const Bytes before = Program(0, 0x5000);
  const std::vector<std::string> directory = Directory();
  const Bytes reply = Exchange(c.definition, kEditorPause);
  ASSERT_TRUE(Served(reply));
  EXPECT_EQ(reply[0], c.result);
  // The rest of the block is the request as it was.
  EXPECT_TRUE(std::equal(reply.begin() + 1, reply.begin() + 14, c.definition.begin() + 1));
  if (c.result == 0) {
    std::vector<std::string> expected = directory;
    expected.push_back(std::string(1, static_cast<char>(c.definition[0])) + "-" +
                       std::string(c.definition.begin() + 1, c.definition.begin() + 9));
    EXPECT_EQ(Directory(), expected);
  } else {
    EXPECT_EQ(Program(0, 0x5000), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Results, DefineResultTest,
    ::testing::Values(
        DefineCase{"RoomForExactlyThis", {kBigBackground}, DefineRequest('B', "REST", 1, 45, 107), 0},
        DefineCase{"OneByteTooMany", {kBigBackground}, DefineRequest('B', "REST", 1, 56, 86), 1},
        DefineCase{"NoRoomForAnotherBigOne", {kBigBackground}, DefineRequest('B', "BIG2", 1, 252, 62), 1},
        DefineCase{"NameOfAnotherType", {DefineRequest('S', "HERO", 1, 1, 1)},
                   DefineRequest('O', "HERO", 1, 1, 1), 2},
        DefineCase{"CharacterSetNamed", {DefineRequest('C', "FONT", 3, 0, 0)},
                   DefineRequest('C', "LETTERS", 3, 0, 0), 3},
        DefineCase{"OtherCharacterSet", {DefineRequest('C', "FONT", 3, 0, 0)},
                   DefineRequest('C', "LETTERS", 15, 0, 0), 0},
        DefineCase{"NameComesBeforeCharacterSet", {DefineRequest('C', "FONT", 3, 0, 0)},
                   DefineRequest('C', "FONT", 3, 0, 0), 2},
        DefineCase{"NoRoomLeftForTheEntryItself", {kBigBackground, DefineRequest('B', "REST", 1, 45, 107)},
                   DefineRequest('C', "FONT", 0, 0, 0), 1},
        DefineCase{"UnknownType", {}, DefineRequest('X', "THING", 1, 1, 1), 4},
        DefineCase{"LowerCaseType", {}, DefineRequest('b', "THING", 1, 4, 4), 4},
        DefineCase{"CharacterSet16", {}, DefineRequest('C', "FONT", 16, 0, 0), 4},
        DefineCase{"BlockSize3", {}, DefineRequest('B', "FIELD", 3, 4, 4), 4},
        DefineCase{"ObjectWithoutWidth", {}, DefineRequest('O', "DOOR", 1, 0, 4), 4},
        DefineCase{"AnimationOfNoKind", {}, DefineRequest('A', "WALK", 'X', 3, 5), 4},
        DefineCase{"AnimationOfNoEntries", {}, DefineRequest('A', "WALK", 'O', 0, 5), 4},
        DefineCase{"SpriteNumber64", {}, DefineRequest('S', "HERO", 0x40, 1, 1), 4},
        DefineCase{"PaletteOfNothing", {}, DefineRequest('P', "GLOW", 0, 0, 0), 0}),
    [](const auto& test) { return test.param.what; });

TEST_F(EditorTest, KillTakesTheEntryOutAndMovesTheStructuresBelowItUp) {
  DefineOneOfEach();
  // HERO's 15 bytes go; DOOR, GLOW and WALK move up into them, as they are.
  const Bytes below_hero = Program(0x4F8F, 0x4FDE - 0x4F8F);
  const Bytes field = Program(0x4FED, 19);
  EXPECT_EQ(Command(Code::kKill, Named("HERO")), 'H');  // offset 0 stays the request's
  EXPECT_THAT(Directory(), ElementsAre("B-FIELD   ", "C-LETTERS ", "O-DOOR    ", "P-GLOW    ",
                                       "A-WALK    "));
  EXPECT_EQ(PointerOfEntry(0), 0xCFED);
  EXPECT_EQ(PointerOfEntry(1), 0x0600);
  EXPECT_EQ(PointerOfEntry(2), 0xCFD5 + 15);
  EXPECT_EQ(PointerOfEntry(3), 0xCFAA + 15);
  EXPECT_EQ(PointerOfEntry(4), 0xCF8F + 15);
  EXPECT_EQ(Program(0x4F8F + 15, 0x4FDE - 0x4F8F), below_hero);
  EXPECT_EQ(Program(0x4FED, 19), field);
  EXPECT_EQ(program()[12 + 5 * 11], 0xFF);

  // A character set has no structure to move; an unknown name changes nothing.
  Command(Code::kKill, Named("LETTERS"));
  const Bytes before = Program(0, 0x5000);
  Command(Code::kKill, Named("NOBODY"));
  EXPECT_EQ(Program(0, 0x5000), before);
  EXPECT_THAT(Directory(), ElementsAre("B-FIELD   ", "O-DOOR    ", "P-GLOW    ", "A-WALK    "));

  // With every entry killed the whole data area is free again.
  for (const char* name : {"WALK", "FIELD", "GLOW", "DOOR"}) Command(Code::kKill, Named(name));
  EXPECT_THAT(Directory(), IsEmpty());
  EXPECT_EQ(Exchange(kBigBackground, kEditorPause)[0], 0);
  EXPECT_EQ(PointerOfEntry(0), 0xD000 - 15627);
}

TEST_F(EditorTest, SetNameIsKeptAtTheStartOfTheData) {
  Command(Code::kSetSetName, Named("CASTLE"));
  EXPECT_EQ(Program(0, 8), Named("CASTLE"));
  const Bytes reply = Exchange(Request(Code::kGetSetName), kEditorPause);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), Named("CASTLE"));
  program()[0] = '/';  // as a loaded file may have it: the name is what memory holds
  EXPECT_EQ(Exchange(Request(Code::kGetSetName), kEditorPause)[0], '/');
}

TEST_F(EditorTest, SelectAndThePushAndPopOfCharacters) {
  ASSERT_EQ(Define('C', "LETTERS", 3), 0);
  ASSERT_EQ(Define('B', "FIELD", 1, 4, 4), 0);
  const Bytes pattern = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::ranges::copy(pattern, video().begin() + 96 * 16);

  Command(Code::kSelect, Named("LETTERS"));
  EXPECT_TRUE(editor().has_selection());
  EXPECT_EQ(editor().selection(), NameOf("LETTERS"));
  EXPECT_EQ(editor().cursor_character(), 96);  // the set's first character

  Command(Code::kPushChar);
  EXPECT_EQ(editor().stacked_characters(), 1u);
  editor().set_cursor_character(100);
  Command(Code::kPopChar);
  EXPECT_EQ(Bytes(video().begin() + 100 * 16, video().begin() + 101 * 16), pattern);
  EXPECT_EQ(editor().stacked_characters(), 0u);
  const Bytes video_before(video().begin(), video().begin() + 0x2000);
  Command(Code::kPopChar);  // nothing on the stack
  EXPECT_TRUE(std::equal(video_before.begin(), video_before.end(), video().begin()));

  // Selecting anything else leaves the cursor; an unknown name selects nothing.
  Command(Code::kSelect, Named("FIELD"));
  EXPECT_EQ(editor().selection(), NameOf("FIELD"));
  EXPECT_EQ(editor().cursor_character(), 100);
  Command(Code::kSelect, Named("NOBODY"));
  EXPECT_FALSE(editor().has_selection());
  Command(Code::kSelect, Named("FIELD"));
  Command(Code::kKill, Named("FIELD"));
  EXPECT_FALSE(editor().has_selection());
}

TEST_F(EditorTest, CharacterStackHasItsDepthAndTheMailboxIsNoCharacter) {
  for (size_t i = 0; i < GraphicsEditor::kStackDepth + 2; ++i) Command(Code::kPushChar);
  EXPECT_EQ(editor().stacked_characters(), GraphicsEditor::kStackDepth);
  editor().set_cursor_character(511);
  EXPECT_EQ(editor().cursor_character(), 510);
  std::fill_n(video().begin() + 0x1FE0, 16, 0x77);
  Command(Code::kPushChar);
  editor().set_cursor_character(0);
  Command(Code::kPopChar);
  EXPECT_EQ(video()[0], 0x00);  // the full stack took no more
}

TEST_F(EditorTest, AnimationListFillsTheNamesOfTheAnimationNamedLast) {
  ASSERT_EQ(Define('S', "HERO", 1, 1, 1), 0);
  EXPECT_EQ(Command(Code::kAnimationEntry, Concat({Named("HERO"), {0}})), 4);  // no animation yet
  ASSERT_EQ(Define('A', "WALK", 'S', 3, 5), 0);
  EXPECT_EQ(Command(Code::kAnimationName, Named("WALK")), 0);
  for (uint8_t position = 0; position < 3; ++position) {
    const std::string name = "STEP" + std::to_string(position);
    EXPECT_EQ(Command(Code::kAnimationEntry, Concat({Named(name), {position}})), 0) << name;
  }
  EXPECT_EQ(Command(Code::kAnimationEntry, Concat({Named("STEP3"), {3}})), 4);  // past the list
  const uint16_t walk = PointerOfEntry(1);
  EXPECT_EQ(Program(walk - 0x8000, 27),
            Concat({{'S', 3, 5}, Named("STEP0"), Named("STEP1"), Named("STEP2")}));

  EXPECT_EQ(Command(Code::kAnimationName, Named("HERO")), 4);  // no animation
  EXPECT_EQ(Command(Code::kAnimationEntry, Concat({Named("HERO"), {0}})), 4);
  EXPECT_EQ(Command(Code::kAnimationName, Named("WALK")), 0);
  Command(Code::kKill, Named("WALK"));
  EXPECT_EQ(Command(Code::kAnimationEntry, Concat({Named("HERO"), {0}})), 4);
}

// Between TransferBegin and TransferEnd the editor keeps its hands off the
// memories; after TransferEnd it works on what they then hold.
TEST_F(EditorTest, TransferBracketLeavesTheMemoriesToThePc) {
  DefineOneOfEach();
  Command(Code::kSelect, Named("HERO"));
  Command(Code::kTransferBegin);
  EXPECT_TRUE(editor().in_transfer());
  Command(Code::kTransferBegin);  // a repeated begin is answered too
  const Bytes before = Program(0, 0x5000);
  for (Code code : {Code::kFirstEntry, Code::kKill, Code::kDefine, Code::kSetSetName, Code::kPushChar}) {
    const Bytes reply = Exchange(Request(code, Named("HERO")), kEditorPause);
    EXPECT_EQ(reply, Request(code, Named("HERO"))) << "code " << int{static_cast<uint8_t>(code)};
  }
  EXPECT_EQ(Program(0, 0x5000), before);

  // A load writes another set: one character set, in place of the six.
  Upload('3', 12, Concat({{'C'}, Named("FONT"), {0x00, 0x1E}, {0xFF}}));
  Command(Code::kTransferEnd);
  EXPECT_FALSE(editor().in_transfer());
  EXPECT_FALSE(editor().has_selection());
  EXPECT_THAT(Directory(), ElementsAre("C-FONT    "));
  EXPECT_EQ(Define('C', "OTHER", 15), 3);  // 0x1E00: set 15 is named by FONT
}

// Saved with two downloads, loaded into another console with uploads: the
// same set, which the editor then goes on working on.
TEST_F(EditorTest, SetSavedAndLoadedBackIsTheSameSet) {
  DefineOneOfEach();
  Command(Code::kSetSetName, Named("CASTLE"));
  std::fill_n(video().begin(), 0x1000, 0x3C);
  Command(Code::kTransferBegin);
  const Bytes vid = Download('2', 0x0000, 0x2000);
  const Bytes drw = Download('1', 0x0000, 0x5000);
  Command(Code::kTransferEnd);

  board_ = std::make_unique<Board>();
  ResetWithStatus(kGraphicsEditorStatus);
  EXPECT_THAT(Directory(), IsEmpty());
  Command(Code::kTransferBegin);
  Upload('4', 0x0000, vid);
  Upload('3', 0x0000, drw);
  Command(Code::kTransferEnd);
  EXPECT_THAT(Directory(), ElementsAreArray(kOneOfEach));
  EXPECT_EQ(Bytes(video().begin(), video().begin() + 0x1000), Bytes(0x1000, 0x3C));
  const Bytes name = Exchange(Request(Code::kGetSetName), kEditorPause);
  EXPECT_EQ(Bytes(name.begin(), name.begin() + 8), Named("CASTLE"));
  // Room is counted from the structures loaded.
  EXPECT_EQ(Define('B', "MORE", 1, 4, 4), 0);
  EXPECT_EQ(PointerOfEntry(6), 0xCF8F - 19);
}

// A set converted from the old layout keeps the old editor's first 12 bytes,
// leaves 0x1000 bytes or more free and has structures of its own sizes.
TEST_F(EditorTest, SetConvertedFromTheOldLayoutShowsItsEntries) {
  Bytes drw(0x5000, 0x00);
  std::ranges::copy(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, drw.begin());
  const Bytes directory = Concat({{'B'}, Named("BACKDROP"), {0x00, 0xC8},  // 0x4800-0x4FFF
                                  {'C'}, Named("FONT"), {0x00, 0x02},
                                  {'S'}, Named("PLAYER"), {0x00, 0xB0},    // 0x3000-0x47FF
                                  {0xFF}});
  std::ranges::copy(directory, drw.begin() + 12);
  std::fill(drw.begin() + 0x3000, drw.begin() + 0x4800, 0x5A);
  std::fill(drw.begin() + 0x4800, drw.end(), 0xB8);

  Command(Code::kTransferBegin);
  Upload('3', 0x0000, drw);
  Command(Code::kTransferEnd);
  EXPECT_THAT(Directory(), ElementsAre("B-BACKDROP", "C-FONT    ", "S-PLAYER  "));
  EXPECT_EQ(Define('C', "LETTERS", 1), 3);  // 0x0200 is set 1

  Command(Code::kKill, Named("BACKDROP"));
  EXPECT_THAT(Directory(), ElementsAre("C-FONT    ", "S-PLAYER  "));
  EXPECT_EQ(PointerOfEntry(1), 0xB800);
  EXPECT_EQ(Program(0x3800, 0x1800), Bytes(0x1800, 0x5A));
  EXPECT_EQ(Program(0, 12), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Whatever a loaded file holds, the editor reads and writes inside the data
// area only.
TEST_F(EditorTest, DamagedSetIsServedWithoutLeavingTheDataArea) {
  struct Case {
    std::string what;
    Bytes data;  // from offset 0 of program memory; the rest of the area is 0x41
    std::string animation;
    std::string killed;
    uint8_t define_result;  // of a small background
  };
  const std::vector<Case> cases = {
      // No end entry: "A-AAAAAAAA" up to the end of the area, but pointers of
      // 0x4141 lead into no data: no entry of the editor's, the directory is empty.
      {"DirectoryWithoutEnd", {}, "AAAAAAAA", "SMALL", 0},
      // An animation whose list would run past the end of the area.
      {"AnimationAtTheTop", Concat({Bytes(12, 0), {'A'}, Named("WALK"), {0xFE, 0xCF}, {0xFF}}),
       "WALK", "WALK", 0},
      // An animation whose list would be written over the directory itself.
      {"AnimationOverTheDirectory", Concat({Bytes(12, 0), {'A'}, Named("WALK"), {0x0C, 0x80}, {0xFF}}),
       "WALK", "WALK", 1},
      // A structure inside the directory.
      {"StructureOverTheDirectory",
       Concat({Bytes(12, 0), {'B'}, Named("FIELD"), {0x0E, 0x80}, {'O'}, Named("DOOR"), {0x00, 0xC0},
               {0xFF}}),
       "FIELD", "FIELD", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_ = std::make_unique<Board>();
    ResetWithStatus(kGraphicsEditorStatus);
    std::fill(program().begin() + 0x5000, program().end(), 0x41);
    Bytes data(0x5000, 0x41);
    std::ranges::copy(c.data, data.begin());
    Command(Code::kTransferBegin);
    Upload('3', 0x0000, data);
    Command(Code::kTransferEnd);

    if (c.data.empty()) {
      EXPECT_TRUE(Directory().empty());
    }
    EXPECT_EQ(Define('B', "SMALL", 1, 4, 4), c.define_result);
    const std::vector<std::string> directory = Directory();
    Command(Code::kAnimationName, Named(c.animation));
    for (uint8_t position : {uint8_t{0}, uint8_t{1}, uint8_t{254}}) {
      EXPECT_EQ(Command(Code::kAnimationEntry, Concat({Named("STEP"), {position}})), 4);
    }
    Command(Code::kKill, Named(c.killed));
    EXPECT_EQ(Directory().size(), directory.size() - 1);
    EXPECT_TRUE(std::all_of(program().begin() + 0x5000, program().end(),
                            [](uint8_t byte) { return byte == 0x41; }));
  }
}

// A directory that lost its end entry ends where its last entry does: the
// free room behind it is no run of hundreds of entries for the PC to fetch.
TEST_F(EditorTest, TheDirectoryEndsAtTheFirstSlotThatHoldsNoEntryOfTheEditors) {
  const Bytes hero = Concat({{'S'}, Named("HERO"), {0x00, 0xCF}});
  const Bytes font = Concat({{'C'}, Named("FONT"), {0x00, 0x1E}});
  struct Case {
    std::string what;
    Bytes behind;  // the slot behind HERO and FONT, instead of their end entry
    std::vector<std::string> directory;
  };
  const std::vector<Case> cases = {
      {"the end entry", Concat({{0xFF}, Bytes(10, 0)}), {"S-HERO    ", "C-FONT    "}},
      {"free room of zeros", Bytes(11, 0), {"S-HERO    ", "C-FONT    "}},
      {"a type the editor never writes", Concat({{'X'}, Named("X"), {0x00, 0xC0}}), {"S-HERO    ", "C-FONT    "}},
      {"a pointer below the data", Concat({{'B'}, Named("SKY"), {0xFF, 0x7F}}), {"S-HERO    ", "C-FONT    "}},
      {"a pointer past the data", Concat({{'B'}, Named("SKY"), {0x01, 0xD0}}), {"S-HERO    ", "C-FONT    "}},
      {"a pointer at the data's end: an empty structure", Concat({{'B'}, Named("SKY"), {0x00, 0xD0}, {0xFF}}),
       {"S-HERO    ", "C-FONT    ", "B-SKY     "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_ = std::make_unique<Board>();
    ResetWithStatus(kGraphicsEditorStatus);
    Command(Code::kTransferBegin);
    Upload('3', 12, Concat({hero, font, c.behind, Bytes(11, 0)}));
    Command(Code::kTransferEnd);
    EXPECT_EQ(Directory(), c.directory);
  }
}

TEST_F(EditorTest, ServesAMomentAfterTheWriteWellBeforeTheZerosEnd) {
  Feed(WriteFrame('4', kMailbox, Request(Code::kGetSetName)));
  TakeAll();
  Wait(Console::kServiceDelay - 1);
  EXPECT_EQ(video()[kMailbox + 14], 0xAA);
  Wait(1);
  EXPECT_EQ(video()[kMailbox + 14], 0x55);
  EXPECT_LT(Console::kServiceDelay, 32 * kCharacterTime);
}

struct FaultCase {
  std::string what;
  void (*ask)(EditorFaults&);
  Nanos pause;
  bool served;        // the reply carries the served marker
  bool carried_out;   // by the time of the read
  bool in_the_end;    // a while later
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

class EditorFaultTest : public EditorTest, public ::testing::WithParamInterface<FaultCase> {};

// Each fault spoils one request; the next one is served as usual.
TEST_P(EditorFaultTest, SpoilsOneRequest) {
  const FaultCase& c = GetParam();
  c.ask(editor().faults());
  const Bytes request = DefineRequest('C', "FONT", 2, 0, 0);
  const Bytes reply = Exchange(request, c.pause);
  EXPECT_EQ(Served(reply), c.served);
  if (!c.served) {
    EXPECT_THAT(Bytes(reply.begin() + 14, reply.end()), ElementsAre(0xAA, 0x55));
  }
  EXPECT_EQ(reply[0], c.carried_out ? 0 : 'C');
  now_ += kEditorPause;
  EXPECT_EQ(Directory().size(), c.in_the_end ? 1u : 0u);
  EXPECT_EQ(Define('C', "LETTERS", 3), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EditorFaultTest,
    ::testing::Values(
        FaultCase{"LateForTheReadBehindTheZeros",
                  [](EditorFaults& f) { f.AnswerLate(100 * kMillisecond); }, 0, false, false, true},
        FaultCase{"LateButWithinThePause",
                  [](EditorFaults& f) { f.AnswerLate(100 * kMillisecond); }, kEditorPause, true, true, true},
        FaultCase{"Never", [](EditorFaults& f) { f.NeverAnswer(); }, kEditorPause, false, false, false},
        FaultCase{"MarkerLeft", [](EditorFaults& f) { f.LeaveMarker(); }, kEditorPause, false, true, true}),
    [](const auto& test) { return test.param.what; });

TEST_F(EditorTest, UnknownCodesAreLeftUnserved) {
  for (uint8_t code : {uint8_t{0x09}, uint8_t{0x0E}, uint8_t{0x80}, uint8_t{0xFF}}) {
    const Bytes request = Request(static_cast<Code>(code), Named("HERO"));
    EXPECT_EQ(Exchange(request, kEditorPause), request) << int{code};
  }
  EXPECT_EQ(editor().counters().left_unserved, 4u);
  EXPECT_EQ(Command(Code::kFirstEntry), 0xFF);
}

// The editor takes the console at the reset after F3, and leaves it at the
// reset after another utility's load.
TEST_F(EditorTest, RunsFromTheResetThatFollowsItsStatus) {
  auto editor_runs = [this] { return board_->console().occupant() == Occupant::kGraphicsEditor; };
  board_ = std::make_unique<Board>();
  const Bytes request = Request(Code::kGetSetName);
  EXPECT_EQ(Exchange(request, kEditorPause), request);  // nobody serves
  EXPECT_EQ(program()[12], 0x00);

  Feed({':', 0x43, 0x0D});  // bits 0 and 1 kept beside the editor's
  EXPECT_FALSE(editor_runs());
  Wait(Console::kResetDelay);
  EXPECT_TRUE(editor_runs());
  EXPECT_EQ(program()[12], 0xFF);  // an empty set in memory that held none
  EXPECT_EQ(Command(Code::kGetSetName), 'U');
  ASSERT_EQ(Define('C', "FONT", 1), 0);
  Command(Code::kSelect, Named("FONT"));
  Command(Code::kTransferBegin);

  Feed({'6', 0x0D, ':', 0x42, 0x0D});  // F2: paging, and no reset
  Wait(Console::kResetDelay);
  EXPECT_TRUE(editor().in_transfer());
  Feed({':', 0x80, 0x0D});  // F4: the sound tool
  Wait(Console::kResetDelay);
  EXPECT_FALSE(editor_runs());
  EXPECT_EQ(Exchange(request, kEditorPause), request);
  Feed({':', 0x40, 0x0D});  // F3 again: the set left in memory is taken up afresh
  Wait(Console::kResetDelay);
  EXPECT_FALSE(editor().in_transfer());
  EXPECT_FALSE(editor().has_selection());
  EXPECT_THAT(Directory(), ElementsAre("C-FONT    "));
}

}  // namespace
}  // namespace board
