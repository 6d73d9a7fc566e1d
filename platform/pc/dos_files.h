// DOS's file services on handles (INT 21h functions 3Ch, 3Dh, 3Eh, 3Fh, 40h
// and 42h) over the host's file system.
//
// DOS paths map onto host paths: '\' and '/' separate components, a drive
// letter ("A:") is ignored, a path that starts with a separator starts at the
// host's root, any other at DOS's current directory (a host directory chosen
// at start-up). Each component matches the directory's entries without regard
// to case, an exact match first: the program upper-cases what the user types,
// and the user's files may be lower case. Where none matches exactly and more
// than one differs only in case (the host tells amb.prg from Amb.Prg, DOS
// could not), the name is refused as ambiguous rather than one of them taken.
// A created file takes its name as given, unless one entry of that name in
// another case exists: create then truncates that one.
//
// A host file without any write permission bit is read-only in DOS's sense:
// it cannot be opened for writing, whoever runs the program.
//
// Handles 0-4 belong to DOS's standard devices, which these services do not
// provide: they are invalid handles here. Files get handles 5-19, the lowest
// free one first.
//
// Not modelled: sharing modes and inheritance (bits 3-7 of the access code),
// the hidden, system and archive attributes, 8.3 name rules and DOS's invalid
// characters (host names are taken as they are), devices such as NUL and CON,
// seeking before the start of a file (refused with error 1 where DOS would
// fail the next read instead), and files beyond 4 GB.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

enum class DosError : uint16_t {
  kNone = 0,
  kInvalidFunction = 1,  // a seek method other than 0, 1 and 2
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidAccess = 12,  // an access code other than 0, 1 and 2
  // Not DOS's: more than one entry matches the name, each in another case.
  kAmbiguousName = 0x100,
};

// What a DOS call hands back: carry clear with a value (AX, or DX:AX for a
// position), or carry set with an error code.
struct DosResult {
  bool ok = false;  // carry clear
  DosError error = DosError::kNone;
  uint32_t value = 0;  // the handle, the bytes read or written, or the new position
};

class DosFiles {
 public:
  static constexpr int kHandleCount = 20;
  static constexpr uint16_t kFirstFileHandle = 5;

  static constexpr uint8_t kAccessRead = 0;
  static constexpr uint8_t kAccessWrite = 1;
  static constexpr uint8_t kAccessReadWrite = 2;

  static constexpr uint8_t kSeekFromStart = 0;
  static constexpr uint8_t kSeekFromCurrent = 1;
  static constexpr uint8_t kSeekFromEnd = 2;

  static constexpr uint16_t kAttributeReadOnly = 0x01;
  static constexpr uint16_t kAttributeVolumeLabel = 0x08;
  static constexpr uint16_t kAttributeDirectory = 0x10;

  // DOS's current directory is the host directory `current_directory` names.
  explicit DosFiles(const char* current_directory);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // 3Dh: opens an existing file; `access` 0 read, 1 write, 2 read and write.
  DosResult Open(std::string_view path, uint8_t access);
  // 3Ch: creates a file, or truncates an existing one; opened for reading and writing.
  DosResult Create(std::string_view path, uint16_t attributes);
  // 5Ah: creates a new file of a unique name, eight hexadecimal digits, in the
  // directory `path` names (empty: the current one; else ending in '\\' or
  // ':'), never one of a name that exists in any case. The name is appended
  // to `path`, which needs room for 13 more characters in its `capacity`.
  // Opened for reading and writing. A temporary file still open when DOS goes
  // away (the program was stopped in the middle of writing it) is removed.
  static constexpr std::size_t kTemporaryNameRoom = 13;
  DosResult CreateTemporary(char* path, std::size_t capacity);
  // Not DOS's: a new file to take the place of the file `path` names once
  // it is complete, as a save writes it. It goes in the directory of that
  // file, a symbolic link at `path` followed to its target (so that a save
  // writes through a link, as editors do); it has no name there (O_TMPFILE)
  // where the host's file system allows, else a unique one as 5Ah makes.
  // Refused, as creating it would be, when the file is read-only or a
  // directory. Opened for reading and writing; closing it without
  // CommitReplacement removes it, and so does DOS going away.
  DosResult CreateReplacement(std::string_view path);
  // Puts the replacement in its file's place in one step, with the mode
  // (and where the host lets it, the owner and group) of the file it
  // replaces, and closes it. On failure it is removed and closed all the same.
  DosResult CommitReplacement(uint16_t handle);
  // 3Eh.
  DosResult Close(uint16_t handle);
  // 3Fh: fewer bytes than asked at the end of the file, 0 at its end.
  DosResult Read(uint16_t handle, void* buffer, uint16_t count);
  // 40h: a count of 0 truncates the file at the current position; a full disk
  // writes fewer bytes than asked, without an error.
  DosResult Write(uint16_t handle, const void* buffer, uint16_t count);
  // 42h: moves the file position; the value is the new position from the start.
  DosResult Seek(uint16_t handle, uint8_t method, int32_t offset);
  // 56h: renames a file. Unlike DOS, an existing file of the new name is
  // replaced, in one step as the host does it, so that a file written beside
  // another can take its place without a moment in which neither exists; a
  // read-only file or a directory of that name is not.
  DosResult Rename(std::string_view from, std::string_view to);
  // 43h, get: the attributes of a file or directory (read-only, directory).
  DosResult GetAttributes(std::string_view path);
  // 41h: deletes a file.
  DosResult Delete(std::string_view path);

  // Like DOS's APPEND: a bare file name that the current directory does not
  // hold is opened from these directories, in order (where quiv keeps its
  // utility images). Creating, renaming and deleting never look there.
  static constexpr int kAppendCapacity = 2;
  void AppendDirectory(const char* directory);

 private:
  struct OpenFile {
    int fd = -1;
    uint8_t access = 0;
    // A temporary file: its directory and name, to remove it if it is never
    // closed (a replacement's: if it is never committed). -1 for one without a name.
    int temporary_directory = -1;
    std::array<char, kTemporaryNameRoom> temporary_name{};
    // A replacement: the directory and host name of the file it replaces.
    int replaced_directory = -1;
    std::array<char, 256> replaced_name{};
  };

  // Where a path's last component is: the directory holding it, and in name_
  // the host name of the matching entry, or the name as given when none matched.
  struct Location {
    int directory = -1;
    bool owned = false;  // the directory was opened for this lookup
    bool exists = false;
  };

  DosError Locate(std::string_view path, Location& location);
  // From a located entry that is a symbolic link on to the file it leads to
  // (which need not exist); name_ then holds that file's host name.
  DosError FollowLinks(Location& location);
  // A new file of a unique name of eight hexadecimal digits in `directory`,
  // created exclusively; the name goes to `name`. A descriptor, or -1 with errno.
  int CreateUnique(int directory, std::array<char, kTemporaryNameRoom>& name);
  // Removes a file's name and descriptors: a named temporary file is deleted.
  void Discard(OpenFile& file);
  // Locate, then for a bare name not found, the APPEND directories.
  DosError LocateForOpen(std::string_view path, Location& location);
  void Release(Location& location);
  enum class Match : uint8_t { kNone, kOne, kMany };
  Match FindEntry(int directory, std::string_view name);
  bool SetName(std::string_view name);
  OpenFile* FreeSlot();
  OpenFile* FileAt(uint16_t handle);
  uint16_t HandleOf(const OpenFile* file) const;

  std::array<int, kAppendCapacity> append_fds_{-1, -1};
  uint32_t temporary_number_ = 0;
  int current_directory_fd_ = -1;
  int root_fd_ = -1;
  std::array<OpenFile, kHandleCount> files_{};
  // The component being looked up, as the host spells it.
  std::array<char, 256> name_{};
  // Directory entries as the host hands them over.
  alignas(8) std::array<char, 4096> entries_{};
};

}  // namespace platform
