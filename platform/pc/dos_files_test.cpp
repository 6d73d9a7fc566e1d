/*
 * Checks DosFiles against real temporary directories from both sides: the DosResult a DOS program
 * would get, and the names, bytes and mode bits left on the host. Most tests share a fixture that
 * fills a fresh directory and gives it to DosFiles as the current one. Its host helpers go round
 * DosFiles, so the two views stay independent. File handles are numbered from 5 with the lowest
 * free one taken first, so a test that expects a given number depends on what it opened and closed
 * before.
 */
#include "platform/pc/dos_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/pc.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kRead = DosFiles::kAccessRead;
constexpr uint8_t kWrite = DosFiles::kAccessWrite;
constexpr uint8_t kReadWrite = DosFiles::kAccessReadWrite;

// mkdtemp overwrites the six X's in the buffer it is given, so the pattern must be a writable
// string. The caller owns the directory and removes it.
fs::path MakeTemporaryDirectory() {
  std::string pattern = (fs::temp_directory_path() / "quiv-dos-XXXXXX").string();
  return fs::path(mkdtemp(pattern.data()));
}

// A directory as a user leaves it: names in any case, subdirectories, a
// read-only file.
class DosFilesTest : public ::testing::Test {
 protected:
  // The members are initialized before this body runs, so files_ is built while the directory is
  // still empty. The tests therefore also rely on names being looked up on the host at each call,
  // not listed once at construction.
  DosFilesTest() {
    WriteHostFile("QUIVMON.PRG", "monitor");
    WriteHostFile("game.prg", "game");
    WriteHostFile("Mixed.Vid", "mixed");
    // Makes "sub" as well as "deeper", and must come before the writes below, because an ofstream
    // does not create missing directories.
    fs::create_directories(root_ / "sub" / "deeper");
    WriteHostFile("sub/Level1.drw", "level one");
    WriteHostFile("sub/deeper/x.bin", "x");
    fs::create_directory(root_ / "Docs");
    WriteHostFile("locked.prg", "locked");
    // The mode is lowered only after the contents are written; a file of mode 0444 could not then
    // be opened for writing in the ordinary way.
    chmod((root_ / "locked.prg").c_str(), 0444);
  }
  // This runs before files_ is destroyed, so a test may leave handles open: POSIX lets a file be
  // unlinked while it is still open.
  ~DosFilesTest() override { fs::remove_all(root_); }

  void WriteHostFile(const std::string& name, const std::string& contents) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so
    // the contents are on the host before this returns. An existing file is truncated first.
    std::ofstream(root_ / name, std::ios::binary) << contents;
  }
  // A missing file reads as an empty string, the same as an empty one; a test that must tell them
  // apart looks at the directory too.
  std::string ReadHostFile(const std::string& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Lists the top level only. Directory iteration has no fixed order, hence the sort; it compares
  // bytes, so capitals come before small letters and "TEMP$$$X.DRW" before "game.prg".
  std::vector<std::string> HostEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Makes a single read from the handle's current position, so contents longer than 64 bytes would
  // come back cut. The handle stays open for the caller to close.
  std::string ReadThrough(uint16_t handle) {
    std::array<char, 64> buffer{};
    DosResult read = files_.Read(handle, buffer.data(), static_cast<uint16_t>(buffer.size()));
    EXPECT_TRUE(read.ok);
    return std::string(buffer.data(), read.value);
  }

  // Must stay above files_: members are initialized in the order of declaration, and the
  // initializer of files_ uses this path.
  fs::path root_ = MakeTemporaryDirectory();
  DosFiles files_{root_.c_str()};
};

TEST_F(DosFilesTest, PathsMatchHostNamesWithoutRegardToCase) {
  // The temporary directory's absolute path, typed as a user would on DOS.
  std::string absolute = "C:" + root_.string();
  // With a temporary directory of /tmp/quiv-dos-aB3xYz the result is
  // C:\TMP\QUIV-DOS-AB3XYZ\GAME.PRG, so the directories above the fixture have to be matched
  // without regard to case as well.
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  std::transform(absolute.begin(), absolute.end(), absolute.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  absolute += "\\GAME.PRG";

  struct Case {
    std::string path;
    DosError error;
    std::string contents;
  };
  // Which part of the path fails decides the error: a missing last name gives kFileNotFound, a
  // missing or empty part before it kPathNotFound. "SUB\" has an empty last name and so counts as
  // a file not found, while the doubled separator in "SUB\\LEVEL1.DRW" leaves an empty directory
  // name. The letters A:, B: and C: all lead to the same host tree.
  const Case cases[] = {
      {"QUIVMON.PRG", DosError::kNone, "monitor"},
      {"GAME.PRG", DosError::kNone, "game"},
      {"game.prg", DosError::kNone, "game"},
      {"mIXED.vID", DosError::kNone, "mixed"},
      {"SUB\\LEVEL1.DRW", DosError::kNone, "level one"},
      {"sub/Level1.drw", DosError::kNone, "level one"},
      {"A:SUB\\DEEPER\\X.BIN", DosError::kNone, "x"},
      {"B:.\\SUB\\..\\GAME.PRG", DosError::kNone, "game"},
      {absolute, DosError::kNone, "game"},
      {"MISSING.PRG", DosError::kFileNotFound, ""},
      {"SUB\\MISSING.DRW", DosError::kFileNotFound, ""},
      {"NOSUCH\\GAME.PRG", DosError::kPathNotFound, ""},
      {"SUB\\NOSUCH\\X.BIN", DosError::kPathNotFound, ""},
      {"GAME.PRG\\X.BIN", DosError::kPathNotFound, ""},  // a file named as a directory
      {"SUB\\\\LEVEL1.DRW", DosError::kPathNotFound, ""},
      {"DOCS", DosError::kAccessDenied, ""},  // a directory named as a file
      {"SUB\\DEEPER", DosError::kAccessDenied, ""},
      {"SUB\\", DosError::kFileNotFound, ""},
      {"", DosError::kFileNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosResult open = files_.Open(c.path, kReadWrite);
    EXPECT_EQ(open.ok, c.error == DosError::kNone);
    EXPECT_EQ(open.error, c.error);
    if (!open.ok) continue;
    // Holds for each row because the one before closed its handle; a leaked handle would make the
    // next row get 6.
    EXPECT_EQ(open.value, DosFiles::kFirstFileHandle);
    EXPECT_EQ(ReadThrough(static_cast<uint16_t>(open.value)), c.contents);
    EXPECT_TRUE(files_.Close(static_cast<uint16_t>(open.value)).ok);
  }
}

// Needs a host file system that tells case apart, or the pairs written here would be one file
// each. An exact spelling is taken first; without one, a single match in another case will do, and
// two are refused.
TEST_F(DosFilesTest, AnExactMatchWinsAndTwoInOtherCasesAreNeitherChosen) {
  WriteHostFile("DATA.BIN", "upper");
  WriteHostFile("data.bin", "lower");
  WriteHostFile("amb.prg", "lower");
  WriteHostFile("Amb.Prg", "mixed");
  fs::create_directory(root_ / "LV");
  fs::create_directory(root_ / "lv");
  WriteHostFile("LV/x.bin", "upper");
  WriteHostFile("lv/x.bin", "lower");
  struct Case {
    const char* path;
    DosError error;
    const char* contents;
  };
  // The rule holds for each part of a path by itself. "Lv\X.BIN" fails at the directory, since LV
  // and lv both match it; "lv\X.BIN" takes lv exactly and then finds x.bin as the only match
  // inside.
  const Case cases[] = {
      {"DATA.BIN", DosError::kNone, "upper"},
      {"data.bin", DosError::kNone, "lower"},
      {"Data.Bin", DosError::kAmbiguousName, ""},
      {"AMB.PRG", DosError::kAmbiguousName, ""},
      {"amb.prg", DosError::kNone, "lower"},
      {"Lv\\X.BIN", DosError::kAmbiguousName, ""},
      {"lv\\X.BIN", DosError::kNone, "lower"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const DosResult open = files_.Open(c.path, kRead);
    EXPECT_EQ(open.error, c.error);
    // Asking for attributes resolves the name by the same rule, so it has to report the same error
    // as opening does.
    EXPECT_EQ(files_.GetAttributes(c.path).error, c.error);
    if (!open.ok) continue;
    EXPECT_EQ(ReadThrough(static_cast<uint16_t>(open.value)), c.contents);
    files_.Close(static_cast<uint16_t>(open.value));
  }
  // Neither is cut, replaced or removed in place of the other.
  EXPECT_EQ(files_.Create("AMB.PRG", 0).error, DosError::kAmbiguousName);
  EXPECT_EQ(files_.CreateReplacement("AMB.PRG").error, DosError::kAmbiguousName);
  EXPECT_EQ(files_.Delete("AMB.PRG").error, DosError::kAmbiguousName);
  EXPECT_EQ(ReadHostFile("amb.prg"), "lower");
  EXPECT_EQ(ReadHostFile("Amb.Prg"), "mixed");
}

TEST_F(DosFilesTest, ReadWriteSeekAndCloseOnOneFile) {
  DosResult create = files_.Create("NEW.BIN", 0);
  ASSERT_TRUE(create.ok);
  const auto handle = static_cast<uint16_t>(create.value);
  EXPECT_EQ(handle, 5);
  std::array<uint8_t, 16> buffer{};

  struct Step {
    const char* what;
    DosResult result;
    DosResult expected;
  };
  // The calls run here, while the array is being built: a braced list is evaluated from left to
  // right, so each step starts from the file position the one above left. The loop below only
  // compares results. The six bytes written leave the position at 6; from 2 only four remain to be
  // read; three back from 6 is 3, where the write of no bytes cuts the file. Moving or inserting a
  // row changes what the later ones should give.
  const Step steps[] = {
      {"write 6", files_.Write(handle, "ABCDEF", 6), {true, DosError::kNone, 6}},
      {"size", files_.Seek(handle, DosFiles::kSeekFromEnd, 0), {true, DosError::kNone, 6}},
      {"to 2", files_.Seek(handle, DosFiles::kSeekFromStart, 2), {true, DosError::kNone, 2}},
      {"read 16", files_.Read(handle, buffer.data(), 16), {true, DosError::kNone, 4}},
      {"read at end", files_.Read(handle, buffer.data(), 16), {true, DosError::kNone, 0}},
      {"back 3", files_.Seek(handle, DosFiles::kSeekFromCurrent, -3), {true, DosError::kNone, 3}},
      {"write 0 truncates", files_.Write(handle, buffer.data(), 0), {true, DosError::kNone, 0}},
      {"new size", files_.Seek(handle, DosFiles::kSeekFromEnd, 0), {true, DosError::kNone, 3}},
      {"past the end", files_.Seek(handle, DosFiles::kSeekFromEnd, 2), {true, DosError::kNone, 5}},
      {"write there", files_.Write(handle, "Z", 1), {true, DosError::kNone, 1}},
      {"before the start", files_.Seek(handle, DosFiles::kSeekFromStart, -1),
       {false, DosError::kInvalidFunction, 0}},
      {"method 3", files_.Seek(handle, 3, 0), {false, DosError::kInvalidFunction, 0}},
      {"close", files_.Close(handle), {true, DosError::kNone, 0}},
      {"close again", files_.Close(handle), {false, DosError::kInvalidHandle, 0}},
      {"read closed", files_.Read(handle, buffer.data(), 1), {false, DosError::kInvalidHandle, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.result.ok, step.expected.ok);
    EXPECT_EQ(step.result.error, step.expected.error);
    EXPECT_EQ(step.result.value, step.expected.value);
  }
  // These bytes come from "read 16". The read at the end returned nothing and the one on the
  // closed handle failed, so neither put other bytes over them.
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "CDEF");
  // The cut left "ABC", and "Z" was written at 5, so the gap at 3 and 4 reads as zeros. The length
  // 6 is passed because the literal would otherwise end at its first zero.
  EXPECT_EQ(ReadHostFile("NEW.BIN"), std::string("ABC\0\0Z", 6));
}

// The read and write errors are looked at only if the open succeeds, so in rows where it fails
// their kOk is a filler.
TEST_F(DosFilesTest, AccessCodesDecideWhatAHandleMayDo) {
  struct Case {
    const char* path;
    uint8_t access;
    DosError open_error;
    DosError read_error;
    DosError write_error;
  };
  constexpr auto kOk = DosError::kNone;
  constexpr auto kDenied = DosError::kAccessDenied;
  const Case cases[] = {
      {"GAME.PRG", kRead, kOk, kOk, kDenied},
      {"GAME.PRG", kWrite, kOk, kDenied, kOk},
      {"GAME.PRG", kReadWrite, kOk, kOk, kOk},
      {"GAME.PRG", 0x42, kOk, kOk, kOk},  // sharing bits: read and write, deny none
      {"GAME.PRG", 3, DosError::kInvalidAccess, kOk, kOk},
      {"LOCKED.PRG", kRead, kOk, kOk, kDenied},
      {"LOCKED.PRG", kWrite, kDenied, kOk, kOk},
      {"LOCKED.PRG", kReadWrite, kDenied, kOk, kOk},  // a read-only file cannot be loaded
  };
  for (const Case& c : cases) {
    // The braces turn the uint8_t into an int; streamed as it is, it would print as a character.
    SCOPED_TRACE(testing::Message() << c.path << " access " << int{c.access});
    DosResult open = files_.Open(c.path, c.access);
    EXPECT_EQ(open.error, c.open_error);
    if (!open.ok) continue;
    const auto handle = static_cast<uint16_t>(open.value);
    uint8_t byte = 0;
    EXPECT_EQ(files_.Read(handle, &byte, 1).error, c.read_error);
    EXPECT_EQ(files_.Write(handle, "!", 1).error, c.write_error);
    files_.Close(handle);
  }
  EXPECT_EQ(ReadHostFile("locked.prg"), "locked");
}

TEST_F(DosFilesTest, CreateTruncatesAMatchingFileOrMakesOneNamedAsGiven) {
  struct Case {
    const char* path;
    uint16_t attributes;
    DosError error;
  };
  const Case cases[] = {
      {"GAME.PRG", 0, DosError::kNone},            // truncates game.prg
      {"sub\\LEVEL1.DRW", 0, DosError::kNone},     // truncates sub/Level1.drw
      {"TEMP$$$X.DRW", 0, DosError::kNone},        // new, named as given
      {"SUB\\DEEPER\\New.Vid", 0, DosError::kNone},
      {"LOCKED.PRG", 0, DosError::kAccessDenied},  // read-only
      {"DOCS", 0, DosError::kAccessDenied},        // a directory
      {"NOSUCH\\FILE.PRG", 0, DosError::kPathNotFound},
      {"LABEL", DosFiles::kAttributeVolumeLabel, DosError::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosResult create = files_.Create(c.path, c.attributes);
    EXPECT_EQ(create.error, c.error);
    if (create.ok) files_.Close(static_cast<uint16_t>(create.value));
  }
  // The listing shows that "GAME.PRG" cut game.prg and did not make a second file beside it, and
  // that the refused names, LABEL among them, left nothing behind.
  EXPECT_EQ(HostEntries(), (std::vector<std::string>{"Docs", "Mixed.Vid", "QUIVMON.PRG",
                                                      "TEMP$$$X.DRW", "game.prg", "locked.prg",
                                                      "sub"}));
  EXPECT_EQ(ReadHostFile("game.prg"), "");
  EXPECT_EQ(ReadHostFile("sub/Level1.drw"), "");
  EXPECT_TRUE(fs::exists(root_ / "sub" / "deeper" / "New.Vid"));
  EXPECT_EQ(ReadHostFile("locked.prg"), "locked");
  EXPECT_EQ(ReadHostFile("QUIVMON.PRG"), "monitor");
}

// The attribute governs later opens, not the handle that Create returns: the write goes through,
// and only the open for writing after the close is denied.
TEST_F(DosFilesTest, ACreatedReadOnlyFileStillWritesThroughItsHandle) {
  DosResult create = files_.Create("RO.BIN", DosFiles::kAttributeReadOnly);
  ASSERT_TRUE(create.ok);
  EXPECT_EQ(files_.Write(static_cast<uint16_t>(create.value), "ok", 2).value, 2u);
  files_.Close(static_cast<uint16_t>(create.value));
  EXPECT_EQ(files_.Open("RO.BIN", kReadWrite).error, DosError::kAccessDenied);
  EXPECT_EQ(ReadHostFile("RO.BIN"), "ok");
}

TEST_F(DosFilesTest, HandlesRunOutAfterFifteenFilesAndTheLowestFreeComesBack) {
  std::vector<uint32_t> handles;
  // From 5 up to but not including kHandleCount, which is fifteen opens ending at handle 19. The
  // same file is opened each time, and each open gets a handle of its own.
  for (int i = 0; i < DosFiles::kHandleCount - DosFiles::kFirstFileHandle; ++i) {
    DosResult open = files_.Open("GAME.PRG", kRead);
    ASSERT_TRUE(open.ok) << i;
    handles.push_back(open.value);
  }
  EXPECT_EQ(handles.front(), 5u);
  EXPECT_EQ(handles.back(), 19u);
  EXPECT_EQ(files_.Open("GAME.PRG", kRead).error, DosError::kTooManyOpenFiles);
  // Creating a file draws on the same table of handles as opening one, so it fails in the same
  // way.
  EXPECT_EQ(files_.Create("MORE.BIN", 0).error, DosError::kTooManyOpenFiles);

  // Closed in the order 9, 7 and handed out again as 7, 9: the lowest number is taken, not the one
  // that has been free the longest.
  EXPECT_TRUE(files_.Close(9).ok);
  EXPECT_TRUE(files_.Close(7).ok);
  EXPECT_EQ(files_.Open("GAME.PRG", kRead).value, 7u);
  EXPECT_EQ(files_.Open("GAME.PRG", kRead).value, 9u);
}

TEST_F(DosFilesTest, TheStandardDevicesAndUnknownNumbersAreInvalidHandles) {
  uint8_t byte = 0;
  // 0 to 4 lie below the first file handle, 5 and 19 are the ends of the file range with nothing
  // open, 20 is just past it, and 0xFFFF is the largest number a 16-bit handle can hold.
  for (const int handle_number : {0, 1, 2, 3, 4, 5, 19, 20, 0xFFFF}) {
    SCOPED_TRACE(handle_number);
    const auto handle = static_cast<uint16_t>(handle_number);
    EXPECT_EQ(files_.Close(handle).error, DosError::kInvalidHandle);
    EXPECT_EQ(files_.Read(handle, &byte, 1).error, DosError::kInvalidHandle);
    EXPECT_EQ(files_.Write(handle, &byte, 1).error, DosError::kInvalidHandle);
    EXPECT_EQ(files_.Seek(handle, DosFiles::kSeekFromEnd, 0).error, DosError::kInvalidHandle);
  }
}

TEST_F(DosFilesTest, ThePcsDosStartsInTheDirectoryItIsGiven) {
  // Declared before the Pc and so destroyed after it, since the Pc is constructed on a reference
  // to this clock.
  VirtualClock clock;
  PcSettings settings;
  settings.current_directory = root_.c_str();
  auto pc = std::make_unique<Pc>(clock, settings);
  DosResult open = pc->dos.OpenFile("SUB\\LEVEL1.DRW", kReadWrite);
  ASSERT_TRUE(open.ok);
  std::array<char, 16> buffer{};
  // "level one" is 9 bytes long, so a request for 16 returns 9, and so does the seek to the end.
  EXPECT_EQ(pc->dos.ReadFile(static_cast<uint16_t>(open.value), buffer.data(), 16).value, 9u);
  EXPECT_EQ(pc->dos.SeekFile(static_cast<uint16_t>(open.value), DosFiles::kSeekFromEnd, 0).value, 9u);
  EXPECT_TRUE(pc->dos.CloseFile(static_cast<uint16_t>(open.value)).ok);
}

// Unlike the rename call of DOS itself, which refuses a new name already in use, this one replaces
// the file. The result keeps the host's spelling, set.vid, and not the one the caller typed.
TEST_F(DosFilesTest, RenameReplacesTheFileOfThatNameInAnyCase) {
  WriteHostFile("SAVING.TMP", "new set");
  WriteHostFile("set.vid", "old set");
  DosResult renamed = files_.Rename("SAVING.TMP", "SET.VID");
  ASSERT_TRUE(renamed.ok);
  EXPECT_EQ(ReadHostFile("set.vid"), "new set");
  EXPECT_FALSE(fs::exists(root_ / "SAVING.TMP"));
  EXPECT_FALSE(fs::exists(root_ / "SET.VID"));  // no second file beside the user's
  EXPECT_EQ(files_.Rename("MISSING.$$$", "SET.VID").error, DosError::kFileNotFound);
}

// A refused rename must lose neither side: the target keeps its contents and the source keeps its
// name.
TEST_F(DosFilesTest, RenameLeavesAReadOnlyFileOrADirectoryOfTheNewName) {
  WriteHostFile("SAVING.TMP", "new set");
  EXPECT_EQ(files_.Rename("SAVING.TMP", "LOCKED.PRG").error, DosError::kAccessDenied);
  EXPECT_EQ(ReadHostFile("locked.prg"), "locked");
  EXPECT_EQ(files_.Rename("SAVING.TMP", "DOCS").error, DosError::kAccessDenied);
  EXPECT_TRUE(fs::exists(root_ / "SAVING.TMP"));
}

TEST_F(DosFilesTest, CreateTemporaryMakesANewFileOfAUniqueNameInTheDirectoryGiven) {
  const std::vector<std::string> before = HostEntries();
  // The same place written twice: as the DOS path prefix given to the call, and as the host path
  // used to look at the result.
  const struct {
    const char* directory;
    const char* host_directory;
  } cases[] = {{"", ""}, {"SUB\\", "sub/"}, {"C:SUB\\DEEPER\\", "sub/deeper/"}};
  std::vector<std::string> names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    for (int i = 0; i < 2; ++i) {
      // Zero-filled, so the prefix copied in is terminated without copying its own zero. The call
      // reads the directory from this buffer and appends the name to it; the longest case takes 13
      // + 8 + 1 = 22 of the 32 bytes.
      std::array<char, 32> path{};
      std::copy_n(c.directory, std::strlen(c.directory), path.data());
      const DosResult created = files_.CreateTemporary(path.data(), path.size());
      ASSERT_TRUE(created.ok);
      const std::string name(path.data() + std::strlen(c.directory));
      ASSERT_EQ(name.size(), 8u);
      EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
      EXPECT_EQ(files_.Write(static_cast<uint16_t>(created.value), "set", 3).value, 3u);
      EXPECT_TRUE(files_.Close(static_cast<uint16_t>(created.value)).ok);
      EXPECT_EQ(ReadHostFile(c.host_directory + name), "set") << "a closed temporary file stays";
      names.push_back(name);
    }
  }
  // std::unique drops only neighbouring duplicates, so the names must be sorted first; it returns
  // the end only if there were none.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "each a name of its own";
  // Of the six files made, only the two with an empty prefix land in the top directory.
  EXPECT_EQ(HostEntries().size(), before.size() + 2);
}

TEST_F(DosFilesTest, CreateTemporaryFailsWithoutRoomOrDirectoryAndLeavesThePathAsItWas) {
  // Prefix, name and final zero would come to 4 + 8 + 1 = 13 bytes, yet 16 is refused: the call
  // wants more room after the prefix than the name takes up. An empty prefix in 16 bytes is
  // enough, as the next test shows.
  std::array<char, 16> cramped{};
  std::copy_n("SUB\\", 4, cramped.data());
  EXPECT_FALSE(files_.CreateTemporary(cramped.data(), 16).ok);
  EXPECT_STREQ(cramped.data(), "SUB\\");
  std::array<char, 32> nowhere{};
  std::copy_n("NOWHERE\\", 8, nowhere.data());
  EXPECT_EQ(files_.CreateTemporary(nowhere.data(), nowhere.size()).error, DosError::kPathNotFound);
  EXPECT_STREQ(nowhere.data(), "NOWHERE\\");
}

// Builds its own DosFiles in an inner scope instead of using the fixture's, because what it checks
// happens in the destructor.
TEST(DosFilesTemporary, OneStillOpenWhenDosGoesAwayIsRemoved) {
  const fs::path root = MakeTemporaryDirectory();
  std::array<char, 16> kept{};
  // Both buffers outlive the DosFiles, so the names can still be looked up afterwards. With an
  // empty prefix they hold the bare file name.
  std::array<char, 16> cut_off{};
  {
    DosFiles files(root.c_str());
    ASSERT_TRUE(files.CreateTemporary(kept.data(), kept.size()).ok);
    // The first file has the first handle in a new DosFiles. Closing it makes it permanent; the
    // second one gets no such close.
    ASSERT_TRUE(files.Close(DosFiles::kFirstFileHandle).ok);
    ASSERT_TRUE(files.CreateTemporary(cut_off.data(), cut_off.size()).ok);  // the program stopped mid-save
  }
  EXPECT_TRUE(fs::exists(root / kept.data()));
  EXPECT_FALSE(fs::exists(root / cut_off.data()));
  fs::remove_all(root);
}

// Whether the host makes unnamed files in `directory` (O_TMPFILE); where it does not, a replacement has a name.
bool HostMakesUnnamedFiles(const fs::path& directory) {
#ifdef O_TMPFILE
  // That the flag is defined says only that the headers know it; the file system holding the
  // directory may still refuse, so it has to be tried. The file never gets a name and is gone once
  // closed.
  const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
#else
  (void)directory;
  return false;
#endif
}

// Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type.
// stat follows links, so a link gives the mode of its target.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST_F(DosFilesTest, AReplacementTakesItsFilesPlaceWithItsModeAndWritesThroughLinks) {
  struct Case {
    const char* what;
    const char* path;          // as DOS is given it
    const char* written;       // the host file that holds the new contents afterwards
    std::vector<const char*> links;  // host names that must still be symbolic links
  };
  WriteHostFile("private.vid", "old");
  chmod((root_ / "private.vid").c_str(), 0600);
  WriteHostFile("shared.vid", "old");
  chmod((root_ / "shared.vid").c_str(), 0754);
  WriteHostFile("sub/target.drw", "old");
  chmod((root_ / "sub/target.drw").c_str(), 0640);
  // A relative target is resolved from the directory that holds the link, here root_, and not from
  // the test's working directory.
  fs::create_symlink("sub/target.drw", root_ / "LINKED.DRW");
  WriteHostFile("sub/second.drw", "old");
  fs::create_symlink("sub/second.drw", root_ / "LINK2.DRW");
  fs::create_symlink("LINK2.DRW", root_ / "chain.drw");
  fs::create_symlink((root_ / "sub" / "absolute.drw").string(), root_ / "ABS.DRW");
  WriteHostFile("sub/absolute.drw", "old");
  // The target is left missing on purpose: the commit has to create it in sub and not put a plain
  // file in place of the link.
  fs::create_symlink("sub/not-yet.drw", root_ / "DANGLING.DRW");
  const Case cases[] = {
      {"a file of mode 0600 stays 0600", "PRIVATE.VID", "private.vid", {}},
      {"a file of mode 0754 stays 0754", "SHARED.VID", "shared.vid", {}},
      {"a link: its target is written, the link stays", "LINKED.DRW", "sub/target.drw", {"LINKED.DRW"}},
      {"a link to a link", "CHAIN.DRW", "sub/second.drw", {"chain.drw", "LINK2.DRW"}},
      {"a link by absolute path", "ABS.DRW", "sub/absolute.drw", {"ABS.DRW"}},
      {"a link to a file not yet there makes it", "DANGLING.DRW", "sub/not-yet.drw", {"DANGLING.DRW"}},
      {"a new file", "NEW.VID", "NEW.VID", {}},
  };
  const bool unnamed = HostMakesUnnamedFiles(root_);
  // Taken before the loop, with only NEW.VID added: the other new file, not-yet.drw, goes into
  // sub, which this listing does not enter.
  std::vector<std::string> expected = HostEntries();
  expected.push_back("NEW.VID");
  std::sort(expected.begin(), expected.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero stands for "not there yet"; the modes of the existing files in the table are all
    // nonzero, so the two cannot be confused.
    const mode_t mode_before = fs::exists(root_ / c.written) ? ModeOf(root_ / c.written) : 0;
    const std::vector<std::string> before = HostEntries();
    const DosResult created = files_.CreateReplacement(c.path);
    ASSERT_TRUE(created.ok);
    const auto handle = static_cast<uint16_t>(created.value);
    ASSERT_EQ(files_.Write(handle, "new", 3).value, 3u);
    // Where the host cannot make unnamed files, the replacement shows up in a directory while it
    // is written, so the listing is compared only where it can.
    if (unnamed) {
      EXPECT_EQ(HostEntries(), before) << "no name while it is written";
    }
    EXPECT_EQ(ReadHostFile(c.written), mode_before != 0 ? "old" : "") << "the file as it was until then";
    // The commit puts the new contents in place and closes the handle as well, which is why the
    // Close further down must fail.
    ASSERT_TRUE(files_.CommitReplacement(handle).ok);
    EXPECT_EQ(ReadHostFile(c.written), "new");
    if (mode_before != 0) {
      // A newly made file would get its mode from the defaults and the umask; values such as 0600
      // and 0754 show that the old file's mode was carried over.
      EXPECT_EQ(ModeOf(root_ / c.written), mode_before);
    }
    for (const char* link : c.links) EXPECT_TRUE(fs::is_symlink(root_ / link)) << link;
    EXPECT_EQ(files_.Close(handle).error, DosError::kInvalidHandle) << "closed by the commit";
  }
  EXPECT_EQ(HostEntries(), expected) << "nothing beside the files written";
}

TEST_F(DosFilesTest, AReplacementThatIsNotCommittedLeavesTheFileAndNothingElse) {
  WriteHostFile("set.vid", "old");
  // The three links are followed before the check: one ends at a directory, one at a read-only
  // file, and one points to itself and never ends.
  fs::create_symlink("Docs", root_ / "DIRLINK.VID");
  fs::create_symlink("locked.prg", root_ / "LOCKLINK.PRG");
  fs::create_symlink("LOOP.VID", root_ / "LOOP.VID");
  const std::vector<std::string> before = HostEntries();
  for (const char* refused : {"DOCS", "LOCKED.PRG", "DIRLINK.VID", "LOCKLINK.PRG", "LOOP.VID", "NOWHERE\\SET.VID"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(files_.CreateReplacement(refused).ok);
  }
  {
    // Close without a commit throws the new contents away, the opposite of CreateTemporary, where
    // closing is what keeps the file.
    const DosResult closed = files_.CreateReplacement("SET.VID");
    ASSERT_TRUE(closed.ok);
    files_.Write(static_cast<uint16_t>(closed.value), "new", 3);
    EXPECT_TRUE(files_.Close(static_cast<uint16_t>(closed.value)).ok);
  }
  {
    // A second DosFiles on the same directory, destroyed at the end of this block with its
    // replacement still open; that must discard it just as Close does.
    DosFiles gone_away(root_.c_str());  // the program ended in the middle of a save
    const DosResult open = gone_away.CreateReplacement("SET.VID");
    ASSERT_TRUE(open.ok);
    gone_away.Write(static_cast<uint16_t>(open.value), "new", 3);
  }
  EXPECT_EQ(ReadHostFile("set.vid"), "old");
  EXPECT_EQ(HostEntries(), before);
}

TEST_F(DosFilesTest, AttributesTellReadOnlyFilesAndDirectories) {
  struct Case {
    const char* path;
    bool ok;
    uint32_t attributes;
  };
  for (const Case& c : {Case{"GAME.PRG", true, 0}, Case{"LOCKED.PRG", true, DosFiles::kAttributeReadOnly},
                        Case{"docs", true, DosFiles::kAttributeDirectory}, Case{"NOTHERE.PRG", false, 0}}) {
    const DosResult result = files_.GetAttributes(c.path);
    EXPECT_EQ(result.ok, c.ok) << c.path;
    // Only these two bits are compared, so other attribute bits in the value do not matter here.
    // For the missing file both must be clear.
    EXPECT_EQ(result.value & (DosFiles::kAttributeReadOnly | DosFiles::kAttributeDirectory), c.attributes) << c.path;
  }
}

TEST_F(DosFilesTest, DeleteRemovesAFileAndFailsOnAMissingOne) {
  ASSERT_TRUE(files_.Delete("GAME.PRG").ok);
  EXPECT_FALSE(fs::exists(root_ / "game.prg"));
  EXPECT_EQ(files_.Delete("GAME.PRG").error, DosError::kFileNotFound);
}

TEST_F(DosFilesTest, TheAppendDirectoryServesBareNamesTheCurrentDirectoryLacks) {
  const fs::path shared = MakeTemporaryDirectory();
  std::ofstream(shared / "QUIVPIX.PRG") << "installed editor";
  std::ofstream(shared / "QUIVMON.PRG") << "installed monitor";
  fs::create_directory(shared / "sub");
  // The fixture's own sub has no only.prg, so SUB\ONLY.PRG could be opened only by way of the
  // appended directory.
  std::ofstream(shared / "sub" / "only.prg") << "x";
  files_.AppendDirectory(shared.c_str());

  DosResult editor = files_.Open("QUIVPIX.PRG", kReadWrite);
  ASSERT_TRUE(editor.ok);
  EXPECT_EQ(ReadThrough(static_cast<uint16_t>(editor.value)), "installed editor");
  // The current directory's file wins.
  DosResult monitor = files_.Open("quivmon.prg", kRead);
  ASSERT_TRUE(monitor.ok);
  EXPECT_EQ(ReadThrough(static_cast<uint16_t>(monitor.value)), "monitor");
  // A name with a directory, or a file being created, never looks there.
  EXPECT_FALSE(files_.Open("SUB\\ONLY.PRG", kRead).ok);
  // Create must make a new file in the current directory, although one of that name can be opened
  // through the appended directory; otherwise it would cut the installed copy.
  DosResult created = files_.Create("QUIVPIX.PRG", 0);
  ASSERT_TRUE(created.ok);
  EXPECT_TRUE(fs::exists(root_ / "QUIVPIX.PRG"));
  fs::remove_all(shared);
}

}  // namespace
}  // namespace platform
