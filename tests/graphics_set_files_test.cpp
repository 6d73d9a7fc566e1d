// S and L: a graphics set saved as name.VID and name.DRW and loaded back,
// old-format data files converted on the way in.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/link_test_rig.h"
#include "test_support/graphics_scenario.h"

namespace scenario {
namespace {

using C = EditorCommand;
using board_link::bench::Pattern;
using board_link::bench::operator+;
using scenario::operator+;

constexpr char kCantTalk[] = "Can't talk to the debugger board.  Please reset the Nintendo.";

// The first `length` bytes of `data` as one record for bank 0, start 0, so `data` must hold at
// least that many. Image(0x1FF0, kVideoData) gives a video file that ends 16 bytes short of the
// full 0x2000.
std::vector<uint8_t> Image(uint16_t length, const std::vector<uint8_t>& data) {
  return ImageRecord(0, 0, std::vector<uint8_t>(data.begin(), data.begin() + length));
}
// Copies the half-open range from `from` up to but not including `to`. Being a copy, it keeps its
// bytes when the board's memory changes later, which LoadRun needs for its state before the load.
std::vector<uint8_t> Memory(std::span<uint8_t, board::kMemorySize> memory, std::size_t from, std::size_t to) {
  return std::vector<uint8_t>(memory.begin() + static_cast<std::ptrdiff_t>(from),
                              memory.begin() + static_cast<std::ptrdiff_t>(to));
}
// Subdirectories are listed too, but not what is in them. The iterator promises no order, hence
// the sort, which is by character code: "HERO.VID" comes before "sets".
std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Lets the program run until the prompt line begins with `text`; false if it never does.
bool RunUntilPrompt(GraphicsRun& run, const std::string& text, Nanos limit = 60 * kSecond) {
  // Time here is the simulation's, not the clock's. The row is looked at before each step, so a
  // prompt already showing costs no time, and the 50 ms steps are there to catch messages that a
  // later one replaces.
  for (Nanos waited = 0; waited < limit; waited += 50 * kMillisecond) {
    // A comparison of the beginning alone: the row is padded to the screen's width, and messages
    // that wait for a key have more text behind them.
    if (run.PromptRow().compare(0, text.size(), text) == 0) return true;
    run.sim->RunFor(50 * kMillisecond);
  }
  return false;
}

// The two memories get patterns from different seeds, so a transfer that read or wrote the wrong
// one shows up in the comparisons.
void FillMemories(board::Board& board) {
  const std::vector<uint8_t> program = Pattern(board::kMemorySize, 11);
  const std::vector<uint8_t> video = Pattern(board::kMemorySize, 12);
  std::copy(program.begin(), program.end(), board.program_memory().begin());
  std::copy(video.begin(), video.end(), board.video_memory().begin());
}

GraphicsRun::Setup NamedSet(const std::string& name) {
  // The name is captured by value because the setup function is called after the argument may be
  // gone.
  return [name](graphics::test::ScriptedEditor& editor) { editor.set_name = name; };
}

TEST(SaveGraphicsSet, EnterTakesTheEditorsNameAndBothFilesAreWritten) {
  // The name is filled up with spaces to the eight characters of the editor's name field; the file
  // names further down come out without them.
  GraphicsRun run(Entries(2), NamedSet("HERO  \x20\x20"));
  FillMemories(run.board());
  run.Forget();
  run.Press({keys::ForCharacter('s')}, kSecond);
  EXPECT_EQ(run.PromptRow(), Padded("What 8 char name do you want to save it with (enter=HERO    )?"));
  // The prompt text is 62 characters long, columns 0 to 61, so the eight-character entry field
  // takes columns 62 to 69 and the cursor waits on its first cell.
  for (int column = 62; column < 70; ++column) EXPECT_EQ(run.sim->Attr(24, column), 0x70) << column;
  EXPECT_EQ(run.sim->Cursor().column, 62);
  run.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(run.PromptRow(), Padded("Saving video character sets, please wait..."));
  ASSERT_TRUE(RunUntilPrompt(run, "Saving data directory and structures. Please wait..."));
  ASSERT_TRUE(RunUntilPrompt(run, std::string(console::kFunctionKeyBarText)));
  run.sim->RunFor(kSecond);

  // The exact list pins the order too: the name is asked for before the transfer begins, and
  // nothing is sent after its end.
  EXPECT_EQ(run.Commands(), (std::vector<C>{C::kGetSetName, C::kTransferBegin, C::kTransferEnd}))
      << "the directory is not fetched again";
  EXPECT_EQ(FilesIn(run.sim->directory()), (std::vector<std::string>{"HERO.DRW", "HERO.VID"}));
  const std::vector<uint8_t> video = ReadFile(run.sim->PathOf("HERO.VID"));
  const std::vector<uint8_t> data = ReadFile(run.sim->PathOf("HERO.DRW"));
  ASSERT_EQ(video.size(), 0x2006u);
  ASSERT_EQ(data.size(), 0x5006u);
  // The character sets up to the mailbox, which held the editor's answer to TransferBegin.
  EXPECT_TRUE(std::equal(video.begin() + 6, video.begin() + 6 + 0x1FF0, run.board().video_memory().begin()));
  // The header's last two bytes are the length, low byte first: 0x00, 0x20 is 0x2000. With the six
  // header bytes that makes the 0x2006 checked above.
  EXPECT_EQ(std::vector<uint8_t>(video.begin(), video.begin() + 6), (std::vector<uint8_t>{0, 0, 0, 0, 0x00, 0x20}));
  // Unlike the video file, the data file is compared over its whole 0x5000 bytes, since the
  // mailbox lies in video memory.
  EXPECT_TRUE(std::equal(data.begin() + 6, data.end(), run.board().program_memory().begin()));
}

TEST(SaveGraphicsSet, ATypedNameEscOrAnEditorsNameThatIsNoPlainFileName) {
  struct Case {
    const char* what;
    std::string editor_name;
    std::vector<uint16_t> answer;
    std::vector<std::string> files;
    std::vector<C> commands;
    const char* message;  // on the prompt line at the end, or nullptr
  };
  const std::vector<C> saved = {C::kGetSetName, C::kTransferBegin, C::kTransferEnd};
  // A name that is turned down, or Esc, ends the save before TransferBegin, so there is no
  // transfer to close and no TransferEnd in the list.
  const std::vector<C> refused = {C::kGetSetName};
  const std::vector<uint16_t> enter = {keys::kEnter};
  // Turns a text into the key codes that type it, with Enter at the end, so a case can hold a
  // whole answer in one list.
  const auto typed = [](const std::string& text) {
    std::vector<uint16_t> codes;
    for (char c : text) codes.push_back(keys::ForCharacter(c));
    codes.push_back(keys::kEnter);
    return codes;
  };
  // The extension is added behind a name's own point, so "a.b" becomes A.B.DRW and not A.DRW. The
  // NUL case gives the string's length of 8 explicitly; without it the string would stop at the
  // NUL and be the plain name "AB".
  const Case cases[] = {
      {"a typed name, upper-cased", "HERO    ", typed("walk"), {"WALK.DRW", "WALK.VID"}, saved, nullptr},
      {"a typed name with a point", "HERO    ", typed("a.b"), {"A.B.DRW", "A.B.VID"}, saved, nullptr},
      {"a default name with a point", "V1.2    ", enter, {"V1.2.DRW", "V1.2.VID"}, saved, nullptr},
      {"Esc", "HERO    ", {keys::kEsc}, {}, refused, nullptr},
      {"a parent directory", "../ETC  ", enter, {}, refused, "Can't save this video file."},
      {"a separator", "A\\B     ", enter, {}, refused, "Can't save this video file."},
      {"a slash", "TMP/X   ", enter, {}, refused, "Can't save this video file."},
      {"a drive", "C:SET   ", enter, {}, refused, "Can't save this video file."},
      {"a control character", "AB\x01     ", enter, {}, refused, "Can't save this video file."},
      {"a NUL", std::string("AB\0CD   ", 8), enter, {}, refused, "Can't save this video file."},
      {"no name at all", "        ", enter, {}, refused, "Can't save this video file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new run for each case, with a directory of its own, so that files saved by one case can't
    // turn up in the list of the next.
    GraphicsRun run(Entries(1), NamedSet(c.editor_name));
    run.Forget();
    run.Press({keys::ForCharacter('S')}, kSecond);
    // One wait for every case, long enough for both files to be saved. Where the name is refused,
    // the message simply stays until the key pressed below.
    run.Press(c.answer, 40 * kSecond);
    EXPECT_EQ(run.Commands(), c.commands);
    EXPECT_EQ(FilesIn(run.sim->directory()), c.files);
    if (c.message != nullptr) {
      EXPECT_EQ(run.PromptRow(), WithPressAKey(c.message));
      // The message holds the prompt line until a key is pressed, so it has to be dismissed before
      // the key bar can be checked.
      run.Press({keys::kEnter}, kSecond);
    }
    EXPECT_EQ(run.PromptRow(), Padded(std::string(console::kFunctionKeyBarText))) << "the screen restored";
  }
}

TEST(SaveGraphicsSet, EveryWayOutAfterTransferBeginSendsTransferEnd) {
  struct Case {
    const char* what;
    std::function<void(GraphicsRun&)> fault;
    std::vector<std::string> messages;  // in order
    bool end_before_message;            // TransferEnd already sent when the first message shows
    std::vector<std::string> files;
  };
  // A directory of the file's name: the file cannot be created.
  const auto in_the_way = [](const char* name) {
    // The inner function keeps the bare pointer, which is fine for the string literals passed
    // here; a temporary string's text would be gone by the time the fault is set up.
    return [name](GraphicsRun& r) { std::filesystem::create_directory(r.sim->PathOf(name)); };
  };
  // A failed video file ends the save, so no SET.DRW appears. A failed data file comes after the
  // video file was written, so SET.VID stays. The names made by in_the_way are in the lists as
  // directories.
  const Case cases[] = {
      {"the video file cannot be written: the data file is not either", in_the_way("SET.VID"),
       {"Can't save this video file."}, true, {"SET.VID"}},
      {"the data file cannot be written", in_the_way("SET.DRW"), {"Can't save this data file."}, false,
       {"SET.DRW", "SET.VID"}},
      {"TransferEnd goes unanswered",
       [](GraphicsRun& r) {
         // Byte 13 of the mailbox block is the command. Matching TransferEnd alone lets GetSetName
         // and TransferBegin be answered as usual, so the fault strikes at the very end of the
         // save.
         r.editor.leave_marker = [](const MailboxBlock& m) { return m[13] == static_cast<uint8_t>(C::kTransferEnd); };
       },
       {kCantTalk}, true, {"SET.DRW", "SET.VID"}},
      {"the data file cannot be written and TransferEnd goes unanswered",
       [&](GraphicsRun& r) {
         // Both faults at once: the file's message comes first and the link's second, which shows
         // that TransferEnd is still tried after the data file has failed.
         in_the_way("SET.DRW")(r);
         r.editor.leave_marker = [](const MailboxBlock& m) { return m[13] == static_cast<uint8_t>(C::kTransferEnd); };
       },
       {"Can't save this data file.", kCantTalk}, false, {"SET.DRW", "SET.VID"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRun run(Entries(1), NamedSet("SET     "));
    c.fault(run);
    run.Forget();
    run.Press({keys::ForCharacter('S')}, kSecond);
    // A short wait, so that the loop below meets the first message from its start and can count
    // the commands sent by then.
    run.Press({keys::kEnter}, 10 * kMillisecond);
    for (const std::string& message : c.messages) {
      ASSERT_TRUE(RunUntilPrompt(run, message));
      EXPECT_EQ(run.PromptRow(), WithPressAKey(message));
      if (message == c.messages.front()) {
        // Three commands mean that TransferEnd went out before the message, two that it is still
        // to come once the key is pressed. The count is taken before that key, as afterwards both
        // cases look the same.
        EXPECT_EQ(run.Commands().size(), c.end_before_message ? 3u : 2u) << "TransferEnd and the message in order";
      }
      run.Press({keys::kEnter}, 10 * kMillisecond);
    }
    ASSERT_TRUE(RunUntilPrompt(run, std::string(console::kFunctionKeyBarText)));
    // Whatever failed, the commands end up the same: each TransferBegin has its TransferEnd, and
    // one that goes unanswered is not sent a second time.
    EXPECT_EQ(run.Commands(), (std::vector<C>{C::kGetSetName, C::kTransferBegin, C::kTransferEnd}));
    EXPECT_EQ(FilesIn(run.sim->directory()), c.files);
  }
}

TEST(SaveGraphicsSet, TheFilesASaveReplacesKeepTheirModeAndLinksStayLinks) {
  GraphicsRun run(Entries(1), NamedSet("HERO    "));
  FillMemories(run.board());
  const std::string directory = run.sim->directory();
  std::filesystem::create_directory(run.sim->PathOf("sets"));
  // One byte of old content, so that the size of 0x2006 checked later proves the file was
  // replaced. The modes 0600 and 0640 differ, so neither can pass by taking over the other's.
  WriteFile(run.sim->PathOf("HERO.VID"), {1});
  std::filesystem::permissions(run.sim->PathOf("HERO.VID"), std::filesystem::perms(0600));
  WriteFile(run.sim->PathOf("sets/hero.drw"), {2});
  std::filesystem::permissions(run.sim->PathOf("sets/hero.drw"), std::filesystem::perms(0640));
  // The link's target is relative and is resolved from the directory the link is in, so it leads
  // to sets/hero.drw wherever the test's directory lies.
  std::filesystem::create_symlink("sets/hero.drw", run.sim->PathOf("HERO.DRW"));
  run.Press({keys::ForCharacter('s')}, kSecond);
  run.Press({keys::kEnter}, 10 * kMillisecond);
  ASSERT_TRUE(RunUntilPrompt(run, "Saving data directory and structures. Please wait..."));
  ASSERT_TRUE(RunUntilPrompt(run, std::string(console::kFunctionKeyBarText)));

  EXPECT_EQ(ReadFile(run.sim->PathOf("HERO.VID")).size(), 0x2006u);
  EXPECT_EQ(std::filesystem::status(run.sim->PathOf("HERO.VID")).permissions(), std::filesystem::perms(0600));
  // A save that put a new file in place of the name would turn the link into a plain file and
  // leave sets/hero.drw with its one old byte.
  EXPECT_TRUE(std::filesystem::is_symlink(run.sim->PathOf("HERO.DRW")));
  const std::vector<uint8_t> data = ReadFile(run.sim->PathOf("sets/hero.drw"));
  ASSERT_EQ(data.size(), 0x5006u);
  EXPECT_TRUE(std::equal(data.begin() + 6, data.end(), run.board().program_memory().begin()));
  EXPECT_EQ(std::filesystem::status(run.sim->PathOf("sets/hero.drw")).permissions(), std::filesystem::perms(0640));
  // The two lists also show that no working file of the save is left behind, neither beside the
  // link nor beside its target.
  EXPECT_EQ(FilesIn(directory), (std::vector<std::string>{"HERO.DRW", "HERO.VID", "sets"}));
  EXPECT_EQ(FilesIn(run.sim->PathOf("sets")), std::vector<std::string>{"hero.drw"});
}

TEST(SaveGraphicsSet, EnterSavesASetLoadedFromADirectoryBackThere) {
  struct Case {
    const char* what;
    std::string loaded;       // typed at L, in the directory LV
    std::string editor_name;  // what the editor calls its set at S, empty for what L gave it
    bool saved;
  };
  // A default name with a directory in it is accepted just when it still stands for the set that
  // was loaded. For "lv/a.b" the set's name ends before the point, so it no longer names the files
  // it came from and the save is refused.
  const Case cases[] = {
      {"the name L gave it", "lv/hero", "", true},
      {"a name L cut at its point", "lv/a.b", "", false},
      {"a name of the editor's own", "lv/hero", "LV/X    ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRun run(Entries(1));
    std::filesystem::create_directory(run.sim->PathOf("lv"));
    // These files are 0x106 bytes long, far from the 0x5006 of a saved data file, so a replaced
    // file and an untouched one are easy to tell apart.
    const std::vector<uint8_t> small = ImageRecord(0, 0, Pattern(0x100, 5));
    for (const char* name : {"HERO.VID", "HERO.DRW", "A.B.VID", "A.B.DRW"}) {
      WriteFile(run.sim->PathOf(std::string("lv/") + name), small);
    }
    run.Press({keys::ForCharacter('l')}, kSecond);
    run.Answer(c.loaded, 10 * kMillisecond);
    ASSERT_TRUE(RunUntilPrompt(run, std::string(console::kFunctionKeyBarText)));
    run.sim->RunFor(kSecond);
    // This has to come after the load, which names the set itself and would overwrite a name given
    // earlier.
    if (!c.editor_name.empty()) run.editor.set_name = c.editor_name;
    // The load has just put the small files' bytes into the memories. Filling them anew gives the
    // save content that is not in the files yet.
    FillMemories(run.board());
    run.Forget();

    run.Press({keys::ForCharacter('s')}, kSecond);
    run.Press({keys::kEnter}, 10 * kMillisecond);
    if (!c.saved) {
      EXPECT_EQ(run.PromptRow(), WithPressAKey("Can't save this video file."));
      run.Press({keys::kEnter}, 10 * kMillisecond);
    }
    ASSERT_TRUE(RunUntilPrompt(run, std::string(console::kFunctionKeyBarText)));
    EXPECT_EQ(run.Commands(), c.saved ? (std::vector<C>{C::kGetSetName, C::kTransferBegin, C::kTransferEnd})
                                      : std::vector<C>{C::kGetSetName});
    // The list is the same whether or not the set was saved: a save goes into the existing HERO
    // files and adds no others. The data file's content, checked next, tells the two apart.
    EXPECT_EQ(FilesIn(run.sim->PathOf("lv")), (std::vector<std::string>{"A.B.DRW", "A.B.VID", "HERO.DRW", "HERO.VID"}));
    const std::vector<uint8_t> data = ReadFile(run.sim->PathOf("lv/HERO.DRW"));
    if (c.saved) {
      ASSERT_EQ(data.size(), 0x5006u);
      EXPECT_TRUE(std::equal(data.begin() + 6, data.end(), run.board().program_memory().begin()));
    } else {
      EXPECT_EQ(data, small);
    }
    EXPECT_EQ(FilesIn(run.sim->directory()), std::vector<std::string>{"lv"}) << "nothing beside the directory";
  }
}

// quiv with these set files in its directory and a board whose memories hold a pattern.
struct LoadRun {
  explicit LoadRun(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) : run(Entries(1)) {
    for (const auto& [name, bytes] : files) WriteFile(run.sim->PathOf(name), bytes);
    FillMemories(run.board());
    // Taken after the memories are filled and before any load. It reaches 0x1000 bytes past the
    // set's 0x5000, so a load that writes too far is noticed.
    program_before = Memory(run.board().program_memory(), 0, 0x6000);
    run.Forget();
  }
  // L, the name, and the load to its end.
  void Load(const std::string& name) {
    run.Press({keys::ForCharacter('l')}, kSecond);
    // The question is 44 characters long; what follows it on the row, such as a default name, is
    // left out of the comparison.
    EXPECT_EQ(run.PromptRow().substr(0, 44), "What is the 8 char name of the graphics set?");
    // Returns 10 ms after Enter, while the load may still be going on. Callers wait for the
    // messages or the key bar themselves and can so check what was sent at each point.
    run.Answer(name, 10 * kMillisecond);
  }
  GraphicsRun run;
  std::vector<uint8_t> program_before;
};

const std::vector<uint8_t> kVideoData = Pattern(0x2000, 101);
// As long as the old layout's block, 0x6000 bytes; the tests take the first 0x5000 of it for a
// file of the new layout.
const std::vector<uint8_t> kProgramData = Pattern(0x6000, 102);

TEST(LoadGraphicsSet, LoadsBothFilesNamesTheSetAndFetchesTheDirectory) {
  // "hero" finds both HERO.VID and hero.drw, so the case of the names on disk doesn't matter. The
  // video record stops at 0x1FF0, where the mailbox begins, so the loaded bytes can be compared
  // exactly.
  LoadRun load({{"HERO.VID", Image(0x1FF0, kVideoData)}, {"hero.drw", Image(0x5000, kProgramData)}});
  load.Load("hero");
  ASSERT_TRUE(RunUntilPrompt(load.run, "Loading video character sets, please wait..."));
  ASSERT_TRUE(RunUntilPrompt(load.run, "Loading data directory and structures. Please wait..."));
  ASSERT_TRUE(RunUntilPrompt(load.run, std::string(console::kFunctionKeyBarText)));
  load.run.sim->RunFor(kSecond);
  // The set is named after the transfer has ended, and the directory is fetched last, when the new
  // data is in the board's memory.
  EXPECT_EQ(load.run.Commands(),
            (std::vector<C>{C::kTransferBegin, C::kTransferEnd, C::kSetSetName} + DirectoryFetch(1)));
  EXPECT_EQ(NameOf(load.run.Requests(C::kSetSetName).at(0)), "HERO    ");
  EXPECT_EQ(Memory(load.run.board().video_memory(), 0, 0x1FF0), std::vector<uint8_t>(kVideoData.begin(), kVideoData.begin() + 0x1FF0));
  EXPECT_EQ(Memory(load.run.board().program_memory(), 0, 0x5000),
            std::vector<uint8_t>(kProgramData.begin(), kProgramData.begin() + 0x5000));
}

// An old-format block with one structure pointer of 0xC000 and the end entry
// at offset 23, and what it converts to: the structures at 0x4000 move to
// 0x3000, the pointer with them.
struct OldAndConverted {
  std::vector<uint8_t> old_block;
  std::vector<uint8_t> converted;
};
OldAndConverted OldBlockWithOneStructure(uint8_t seed) {
  std::vector<uint8_t> old_block = Pattern(0x6000, seed);
  // The directory begins at offset 12 with entries of 11 bytes: the type first, the structure
  // pointer in bytes 9 and 10, low byte first. Offset 23, which is 12 + 11, is therefore where the
  // next entry would be, and 0xFF there ends the directory.
  old_block[12] = 'B';
  old_block[12 + 9] = 0x00;
  old_block[12 + 10] = 0xC0;
  old_block[23] = 0xFF;
  std::vector<uint8_t> converted = old_block;
  // 0xC000 less 0x1000 is 0xB000. Pointers count from 0x8000, so it now leads to offset 0x3000,
  // where the next line puts the structures.
  converted[12 + 10] = 0xB0;
  // The 0x2000 bytes from 0x4000 to 0x5FFF move to 0x3000 up to 0x4FFF. What the old block had at
  // 0x3000 to 0x3FFF, the gap below its structures, is lost; everything below that stays, apart
  // from the pointer.
  std::copy(old_block.begin() + 0x4000, old_block.end(), converted.begin() + 0x3000);
  converted.resize(0x5000);
  return {old_block, converted};
}

TEST(LoadGraphicsSet, WhatFollowsAMissingOrAnOldFile) {
  const auto [old_block, converted] = OldBlockWithOneStructure(103);
  std::vector<uint8_t> too_close = old_block;
  // Pointer 0x9000 is offset 0x1000. Moved down by 0x1000 the structures would begin at offset 0,
  // on top of the set's name and directory, so the conversion has to be refused.
  too_close[12 + 10] = 0x90;  // S = 0x1000

  // The header bytes make no usable record on purpose: a file of 0x6006 bytes is taken for the old
  // layout by its size, whatever its header says.
  const std::vector<uint8_t> old_file = std::vector<uint8_t>{1, 2, 3, 4, 5, 6} + old_block;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::string name;
    const char* message;
    std::vector<C> commands;
    std::string set_name;          // sent with SetSetName, if it is sent
    std::vector<uint8_t> program;  // program memory 0x0000-0x5FFF afterwards, empty for as it was
  };
  const std::vector<C> named = std::vector<C>{C::kTransferBegin, C::kTransferEnd, C::kSetSetName} + DirectoryFetch(1);
  // A data file that did not load leaves the set its name: no SetSetName.
  const std::vector<C> unnamed = std::vector<C>{C::kTransferBegin, C::kTransferEnd} + DirectoryFetch(1);
  const auto with_video = [](const std::vector<uint8_t>& data_file) {
    return std::vector<std::pair<std::string, std::vector<uint8_t>>>{{"SET.VID", Image(0x2000, kVideoData)},
                                                                     {"SET.DRW", data_file}};
  };
  // Old-format files of one byte less and one more are no old-format files:
  // their record (bank 0, start 0, length 0x6000) reaches past the set's memory.
  const auto old_sized = [&](std::size_t size) {
    // The resize drops the last byte for 0x6005 and adds one 0x5A for 0x6007. The header stays a
    // well-formed one, so it is the length of 0x6000 that gets the file refused.
    std::vector<uint8_t> file = std::vector<uint8_t>{0, 0, 0, 0, 0x00, 0x60} + old_block;
    file.resize(size, 0x5A);
    return file;
  };
  // A record of bank 0, start 0 and `length` with `data` bytes behind its header.
  const std::vector<uint8_t> new_data = Pattern(0x5001, 104);
  const auto new_file = [&](uint16_t length, std::size_t data) {
    // The length goes in low byte first, 0x5001 as 0x01, 0x50. It is given apart from the number
    // of data bytes so that a case can let the two disagree.
    return std::vector<uint8_t>{0, 0, 0, 0, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)} +
           std::vector<uint8_t>(new_data.begin(), new_data.begin() + static_cast<std::ptrdiff_t>(data));
  };
  const std::vector<uint8_t> new_loaded(new_data.begin(), new_data.begin() + 0x5000);
  // A message about the data file doesn't mean that memory is unchanged: records are loaded one by
  // one, so a good first record stays when the second is refused. A file that ends early, 0x4FFF
  // bytes for a length of 0x5000, counts as loaded and names the set.
  const Case cases[] = {
      {"the video file missing: the data file is not loaded",
       {{"SET.DRW", Image(0x5000, kProgramData)}}, "SET", "Can't load this video file.",
       {C::kTransferBegin, C::kTransferEnd}, "", {}},
      {"the data file missing", {{"SET.VID", Image(0x2000, kVideoData)}}, "SET", "Can't load this data file.", unnamed,
       "", {}},
      {"an old-format data file, converted", with_video(old_file), "SET", nullptr, named, "SET     ", converted},
      {"an old-format file that cannot be converted",
       with_video(std::vector<uint8_t>{1, 2, 3, 4, 5, 6} + too_close), "SET",
       "Can't convert this old format data to the new format.", unnamed, "", {}},
      {"one byte short of the old layout", with_video(old_sized(0x6005)), "SET", "Can't load this data file.", unnamed,
       "", {}},
      {"one byte longer than the old layout", with_video(old_sized(0x6007)), "SET", "Can't load this data file.",
       unnamed, "", {}},
      {"one byte short of the new layout: what is there loads", with_video(new_file(0x5000, 0x4FFF)), "SET", nullptr,
       named, "SET     ", std::vector<uint8_t>(new_data.begin(), new_data.begin() + 0x4FFF)},
      {"one byte longer than the new layout: the stray byte is no record", with_video(new_file(0x5000, 0x5001)),
       "SET", nullptr, named, "SET     ", new_loaded},
      {"a record one byte longer than the set's memory", with_video(new_file(0x5001, 0x5001)), "SET",
       "Can't load this data file.", unnamed, "", {}},
      {"a record past the set's memory behind one inside it: the first loads",
       with_video(new_file(0x5000, 0x5000) + ImageRecord(0, 0x5000, {1})), "SET", "Can't load this data file.",
       unnamed, "", new_loaded},
      {"a name with a point: the set is named by what comes before it",
       {{"V1.2.VID", Image(0x2000, kVideoData)}, {"V1.2.DRW", Image(0x5000, kProgramData)}}, "v1.2", nullptr, named,
       "V1      ", std::vector<uint8_t>(kProgramData.begin(), kProgramData.begin() + 0x5000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRun load(c.files);
    load.Load(c.name);
    if (c.message != nullptr) {
      ASSERT_TRUE(RunUntilPrompt(load.run, c.message));
      EXPECT_EQ(load.run.PromptRow(), WithPressAKey(c.message));
      // TransferEnd comes before the video file's message, after the others.
      const bool video_message = std::string(c.message) == "Can't load this video file.";
      // Two commands are TransferBegin and TransferEnd; one is TransferBegin alone, with the
      // transfer still open while the message waits for its key.
      EXPECT_EQ(load.run.Commands().size(), video_message ? 2u : 1u);
      load.run.Press({keys::kEnter}, 10 * kMillisecond);
    }
    ASSERT_TRUE(RunUntilPrompt(load.run, std::string(console::kFunctionKeyBarText)));
    load.run.sim->RunFor(kSecond);
    EXPECT_EQ(load.run.Commands(), c.commands);
    if (!c.set_name.empty()) {
      ASSERT_EQ(load.run.Requests(C::kSetSetName).size(), 1u);
      EXPECT_EQ(NameOf(load.run.Requests(C::kSetSetName).at(0)), c.set_name);
    }
    // The expected memory is the pattern from before with the case's bytes laid over its start. An
    // empty `program` changes nothing, and a shorter one also demands that the bytes behind it are
    // untouched, such as the last one of the 0x4FFF case.
    std::vector<uint8_t> program = load.program_before;
    std::copy(c.program.begin(), c.program.end(), program.begin());
    EXPECT_TRUE(Memory(load.run.board().program_memory(), 0, 0x6000) == program);
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(ReadFile(load.run.sim->PathOf(name)), bytes) << "left as it was";
  }
}

TEST(LoadGraphicsSet, AnOldFileConvertsWithoutAFileOfItsOwn) {
  const auto [old_block, converted] = OldBlockWithOneStructure(105);
  // A file of someone else's, outside quiv's directory.
  const board_link::bench::TemporaryDirectory elsewhere;
  const std::string outside = (elsewhere / "outside.txt").string();
  struct Case {
    const char* what;
    std::function<void(const std::string& directory)> prepare;
  };
  const Case cases[] = {
      {"a link planted at the name a conversion once used",
       [&](const std::string& directory) {
         // The link leads to the outside file, which exists by then, so writing to that name would
         // go through the link and destroy the "keep" checked at the end.
         std::filesystem::create_symlink(outside, std::filesystem::path(directory) / "TEMP$$$X.DRW");
       }},
      {"a directory the user may not write",
       [](const std::string& directory) { std::filesystem::permissions(directory, std::filesystem::perms(0555)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRun load({{"SET.VID", Image(0x2000, kVideoData)},
                  {"SET.DRW", std::vector<uint8_t>{0, 0, 0, 0, 0x00, 0x60} + old_block}});
    WriteFile(outside, {'k', 'e', 'e', 'p'});
    c.prepare(load.run.sim->directory());
    // Listed after the preparation, so that the planted link belongs to both lists and doesn't
    // count as something left behind.
    const std::vector<std::string> before = FilesIn(load.run.sim->directory());
    load.Load("set");
    // The result is kept and asserted further down, because a failed ASSERT leaves the test at
    // once and the directory would remain write-protected, in the way of its removal.
    const bool ended = RunUntilPrompt(load.run, std::string(console::kFunctionKeyBarText));
    load.run.sim->RunFor(kSecond);
    const std::vector<std::string> after = FilesIn(load.run.sim->directory());
    std::filesystem::permissions(load.run.sim->directory(), std::filesystem::perms(0755));
    ASSERT_TRUE(ended);
    EXPECT_EQ(Memory(load.run.board().program_memory(), 0, 0x5000), converted);
    EXPECT_EQ(load.run.Requests(C::kSetSetName).size(), 1u) << "loaded, so named";
    EXPECT_EQ(after, before) << "nothing left behind";
    EXPECT_EQ(ReadFile(outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  }
}

TEST(LoadGraphicsSet, EscOrAnEmptyNameLoadsNothing) {
  for (uint16_t key : {keys::kEsc, keys::kEnter}) {
    // The video file is there so that a load started by mistake would find something to send and
    // show up in the commands.
    LoadRun load({{"SET.VID", Image(0x2000, kVideoData)}});
    const std::vector<uint8_t> before = load.run.sim->Cells();
    load.run.Press({keys::ForCharacter('L'), key}, kSecond);
    EXPECT_TRUE(load.run.Commands().empty());
    // The whole screen is compared, not just the prompt line, so the question has to be gone and
    // everything around it as it was before L.
    EXPECT_EQ(load.run.sim->Cells(), before);
  }
}

}  // namespace
}  // namespace scenario
