/*
 * Exercises FileServices against files in the rig's directory, checking both the returned flags
 * and what happens to the handle word. Each test gets a fresh fixture with a three-byte DATA.BIN
 * and a read-only LOCKED.BIN, from which the expected words, sizes and failures follow. The handle
 * word is a local variable, or an input field's length word, that the record refers to, so the
 * tests see changes to it directly.
 */
#include "link/file_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "test_support/link_test_rig.h"

namespace board_link {
namespace {

using namespace board_link::bench;

class FileServicesTest : public ::testing::Test {
 protected:
  FileServicesTest() {
    rig.directory.Write("DATA.BIN", {0x34, 0x12, 0x78});
    rig.directory.Write("LOCKED.BIN", {1, 2});
    chmod((rig.directory / "LOCKED.BIN").c_str(), 0444);
  }

  // Declared before the two references, since members are initialised in declaration order and
  // both refer into this rig.
  std::unique_ptr<LinkRig> rig_owner = std::make_unique<LinkRig>();
  LinkRig& rig = *rig_owner;
  FileServices& files = rig.files;
};

TEST_F(FileServicesTest, OpenSetsTheHandleOrLeavesTheRecordNotOpen) {
  struct Case {
    const char* path;
    bool ok;
  };
  // The lower-case name finds DATA.BIN, and the read-only file opens because Open asks for read
  // access only. A missing file and a missing directory both fail.
  for (const Case& c : {Case{"DATA.BIN", true}, Case{"data.bin", true}, Case{"MISSING.BIN", false},
                        Case{"LOCKED.BIN", true}, Case{"NOWHERE\\DATA.BIN", false}}) {
    SCOPED_TRACE(c.path);
    uint16_t handle = 0x1234;  // whatever it held before
    const FileRecord record{handle, c.path};
    EXPECT_EQ(files.Open(record), c.ok);
    if (c.ok) {
      EXPECT_EQ(handle, platform::DosFiles::kFirstFileHandle);
    } else {
      EXPECT_EQ(handle, kNotOpen);
    }
    EXPECT_TRUE(files.Close(record));
    EXPECT_EQ(handle, kNotOpen);
  }
}

TEST_F(FileServicesTest, CloseOfARecordNotOpenSucceedsWithoutAskingDos) {
  uint16_t handle = kNotOpen;
  const FileRecord record{handle, "DATA.BIN"};
  EXPECT_TRUE(files.Close(record)) << "DOS would refuse handle 0xFFFF";
  ASSERT_TRUE(files.Open(record));
  EXPECT_TRUE(files.Close(record));
  EXPECT_TRUE(files.Close(record)) << "closed twice";
  EXPECT_EQ(handle, kNotOpen);
}

TEST_F(FileServicesTest, ReadByteAndReadWordTellACompleteReadFromTheEndOfTheFile) {
  uint16_t handle = kNotOpen;
  const FileRecord record{handle, "DATA.BIN"};
  ASSERT_TRUE(files.Open(record));
  const FileServices::Value word = files.ReadWord(record);
  EXPECT_TRUE(word.ok && word.complete);
  EXPECT_EQ(word.value, 0x1234) << "little-endian";
  // The file is 34 12 78: the first word used two bytes, so this one gets only 0x78, and the byte
  // read after it gets none.
  const FileServices::Value half = files.ReadWord(record);
  EXPECT_TRUE(half.ok);
  EXPECT_FALSE(half.complete) << "one byte left";
  const FileServices::Value none = files.ReadByte(record);
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.complete);
  files.Close(record);

  // Close left 0xFFFF in the handle word, so the read itself fails and ok is false, where the end
  // of the file gave ok with complete false.
  const FileServices::Value closed = files.ReadWord(record);
  EXPECT_FALSE(closed.ok) << "a DOS error, not an end of file";
}

TEST_F(FileServicesTest, CreateCutsAnExistingFileAndWriteWordIsLittleEndian) {
  uint16_t handle = kNotOpen;
  const FileRecord record{handle, "DATA.BIN"};
  ASSERT_TRUE(files.Create(record));
  EXPECT_EQ(files.WriteWord(record, 0xBEEF).count, 2);
  EXPECT_TRUE(files.Close(record));
  EXPECT_EQ(rig.directory.Read("DATA.BIN"), (std::vector<uint8_t>{0xEF, 0xBE}));

  // Create writes the handle word only on success, so it keeps the kNotOpen it started with.
  uint16_t locked = kNotOpen;
  EXPECT_FALSE(files.Create(FileRecord{locked, "LOCKED.BIN"}));
  EXPECT_EQ(locked, kNotOpen);
}

TEST_F(FileServicesTest, FileSizeLeavesTheHandleAsItWas) {
  struct Case {
    const char* path;
    uint16_t handle_before;
    bool ok;
    uint32_t size;
  };
  // The 0x1234 case shows the word restored after a failed open too, since Open has by then set it
  // to kNotOpen.
  for (const Case& c : {Case{"MISSING.BIN", 0x1234, false, 0}, Case{"MISSING.BIN", kNotOpen, false, 0},
                        Case{"DATA.BIN", kNotOpen, true, 3}, Case{"LOCKED.BIN", kNotOpen, true, 2}}) {
    SCOPED_TRACE(c.path);
    uint16_t handle = c.handle_before;
    const FileServices::Size size = files.FileSize(FileRecord{handle, c.path});
    EXPECT_EQ(size.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(size.size, c.size);
    }
    EXPECT_EQ(handle, c.handle_before);
  }

  // Of a file that is open: its own handle stays open and in place.
  uint16_t handle = kNotOpen;
  const FileRecord record{handle, "DATA.BIN"};
  ASSERT_TRUE(files.Open(record));
  const uint16_t open_handle = handle;
  EXPECT_EQ(files.FileSize(record).size, 3u);
  EXPECT_EQ(handle, open_handle);
  EXPECT_EQ(files.ReadWord(record).value, 0x1234) << "still open, still at its start";
  EXPECT_TRUE(files.Close(record));
  uint16_t next = kNotOpen;
  ASSERT_TRUE(files.Open(FileRecord{next, "DATA.BIN"}));
  EXPECT_EQ(next, platform::DosFiles::kFirstFileHandle) << "the size's own handle was closed";
}

TEST_F(FileServicesTest, ATypedNameOpensInPlaceItsLengthWordBecomingTheHandle) {
  console::FileNameInput field;
  const char typed[] = "DATA.BIN";
  std::copy(std::begin(typed), std::end(typed), field.buffer.begin());
  // sizeof counts the terminating NUL, which the copy above put in the buffer to end the path; the
  // length is 8 without it.
  field.current_length = sizeof typed - 1;

  const FileRecord record = AsFileRecord(field);
  ASSERT_TRUE(files.Open(record));
  EXPECT_EQ(field.current_length, platform::DosFiles::kFirstFileHandle);
  EXPECT_EQ(files.ReadWord(record).value, 0x1234);
  EXPECT_TRUE(files.Close(record));
  EXPECT_EQ(field.current_length, kNotOpen);
  EXPECT_EQ(field.maximum_length, console::kFileNameLength) << "the field's own word is untouched";
}

}  // namespace
}  // namespace board_link
