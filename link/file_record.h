// How the program names and opens a file: a DOS handle word (0xFFFF while the
// file is not open) followed by the file's NUL-terminated path. The record is a
// view: the handle word and the path live with whoever owns the file's name,
// such as the "File name? " field, whose current-length word is the handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/input_field.h"
#include "platform/pc/dos.h"

namespace board_link {

inline constexpr uint16_t kNotOpen = 0xFFFF;

struct FileRecord {
  uint16_t& handle;
  const char* path;
};

// A typed name as the file record it forms: the field's current-length word is
// the record's handle word and its buffer the NUL-terminated path. Opening the
// file overwrites the length with the handle.
template <uint16_t MaximumLength>
FileRecord AsFileRecord(console::InputField<MaximumLength>& field) {
  using Field = console::InputField<MaximumLength>;
  static_assert(offsetof(Field, buffer) == offsetof(Field, current_length) + sizeof(uint16_t));
  return FileRecord{field.current_length, field.buffer.data()};
}

// A file of fixed name, such as a utility image: handle word and path together.
template <std::size_t N>
struct NamedFile {
  uint16_t handle = kNotOpen;
  char path[N];
  FileRecord record() { return FileRecord{handle, path}; }
};

// The thin set of DOS file operations the program uses.
class FileServices {
 public:
  explicit FileServices(platform::Dos& dos) : dos_(dos) {}

  // For reading: every file the program opens it only reads (uploads, sizes,
  // conversions, lists), so a file its user may read always loads, also one
  // that is read-only or belongs to someone else.
  bool Open(FileRecord record);
  // Normal attributes; an existing file of that name is cut to length 0.
  bool Create(FileRecord record);
  // Success without DOS when nothing is open.
  bool Close(FileRecord record);
  struct Transferred {
    bool ok;
    uint16_t count;
  };
  Transferred Read(FileRecord record, uint8_t* buffer, uint16_t count);
  Transferred Write(FileRecord record, const uint8_t* buffer, uint16_t count);
  struct Value {
    bool ok;
    bool complete;  // all the asked bytes came
    uint16_t value;
  };
  Value ReadByte(FileRecord record);
  // Little-endian.
  Value ReadWord(FileRecord record);
  Transferred WriteWord(FileRecord record, uint16_t value);
  struct Size {
    bool ok;
    uint32_t size;
  };
  // Opens, seeks to the end and closes; the record's handle is as it was afterwards.
  Size FileSize(FileRecord record);

  // Whether `path` names no file only because more than one file differs
  // from it in letter case alone, so that the name cannot choose between them.
  bool IsAmbiguous(const char* path);

  // A save's file: written under no name of its own (or one that meets no
  // user's file), then put in place of the file the record names in one
  // step, keeping that file's mode, and through a symbolic link to its
  // target. Closing it uncommitted removes it, so a failed save keeps the
  // earlier file. A read-only file or a directory is not replaced.
  bool CreateReplacement(FileRecord record);
  // Puts it in place and closes it; on failure it is removed.
  bool CommitReplacement(FileRecord record);

 private:
  platform::Dos& dos_;
  uint8_t scratch_[2] = {};
};

}  // namespace board_link
