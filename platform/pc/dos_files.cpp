/*
 * Carries out DOS file calls on host files through POSIX descriptors. Locate walks a path one
 * component at a time with FindEntry, leaving a directory descriptor in a Location and the host's
 * spelling of the last component in name_; the calls then act on that pair with openat and its
 * relatives. name_ is shared by all lookups, so a later one can overwrite an earlier result. Open
 * files live in files_, where the index is the DOS handle and a negative fd marks a free slot. A
 * replacement is written first and takes its file's name only in CommitReplacement.
 */
#include "platform/pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// One bit of the three is enough to make a file writable here: mode 0464 passes through its group
// bit, while 0444 is read-only.
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

DosResult Success(uint32_t value) { return DosResult{true, DosError::kNone, value}; }
DosResult Failure(DosError error) { return DosResult{false, error, 0}; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// DOS folds only the ASCII letters; bytes of the code page's upper half compare as they are.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Errors without a case of their own, EEXIST and EISDIR among them, come out as kAccessDenied, so
// a caller that must tell them apart has to look at errno itself.
DosError FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    default:
      return DosError::kAccessDenied;
  }
}

// Only plain files can be opened; a directory named as a file is refused as DOS refuses it.
DosError CheckOpenable(int directory, const char* name, bool for_writing) {
  struct stat status;
  // With flags of 0 a symbolic link is followed, so the checks below judge its target; a dangling
  // link gives ENOENT and thus kFileNotFound.
  if (fstatat(directory, name, &status, 0) != 0) return FromErrno(errno);
  if (!S_ISREG(status.st_mode)) return DosError::kAccessDenied;
  // The mode bits are tested here because the host would let root write to such a file.
  if (for_writing && (status.st_mode & kAnyWriteBit) == 0) return DosError::kAccessDenied;
  return DosError::kNone;
}

}  // namespace

// A directory that cannot be opened leaves its descriptor negative and nothing is reported here;
// Locate answers kPathNotFound for paths that start from it.
DosFiles::DosFiles(const char* current_directory) {
  current_directory_fd_ = open(current_directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  root_fd_ = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Two programs saving into one directory at once start far apart.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The multiplication binds tighter than ^, so the scaled process id is mixed with the
  // nanoseconds. This only picks a starting point; uniqueness comes from the exclusive create.
  temporary_number_ = static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(now.tv_nsec);
}

DosFiles::~DosFiles() {
  for (OpenFile& file : files_) {
    if (file.temporary_directory >= 0) {
      // The name has to go while the directory descriptor is still open, since it is resolved
      // relative to it. Replacements without a name need no such step and vanish when their fd is
      // closed.
      unlinkat(file.temporary_directory, file.temporary_name.data(), 0);
      close(file.temporary_directory);
    }
    if (file.replaced_directory >= 0) close(file.replaced_directory);
    if (file.fd >= 0) close(file.fd);
  }
  if (current_directory_fd_ >= 0) close(current_directory_fd_);
  if (root_fd_ >= 0) close(root_fd_);
  for (int fd : append_fds_) {
    if (fd >= 0) close(fd);
  }
}

// Takes the first slot that holds -1. A directory that fails to open leaves the slot at -1 for the
// next call, and once both slots are filled further calls do nothing.
void DosFiles::AppendDirectory(const char* directory) {
  for (int& fd : append_fds_) {
    if (fd < 0) {
      fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      return;
    }
  }
}

DosError DosFiles::LocateForOpen(std::string_view path, Location& location) {
  DosError error = Locate(path, location);
  const bool bare_name = path.find_first_of("\\/:") == std::string_view::npos;
  // Only a clean miss goes on to the APPEND directories: an ambiguous name in the current
  // directory is an error, not a miss, and a drive letter or separator rules the search out.
  if (error != DosError::kNone || location.exists || !bare_name) return error;
  for (int fd : append_fds_) {
    const Match match = fd >= 0 ? FindEntry(fd, path.substr(0, path.find('\0'))) : Match::kNone;
    // Ambiguity in one directory ends the search, even if a later directory holds an exact match.
    if (match == Match::kMany) return DosError::kAmbiguousName;
    if (match == Match::kOne) {
      // Release also resets owned to false, so the long-lived APPEND descriptor stored next is not
      // closed when the caller releases the location.
      Release(location);
      location.directory = fd;
      location.exists = true;
      return DosError::kNone;
    }
  }
  return error;
}

DosResult DosFiles::GetAttributes(std::string_view path) {
  Location location;
  DosError error = Locate(path, location);
  if (error == DosError::kNone && !location.exists) error = DosError::kFileNotFound;
  uint32_t attributes = 0;
  struct stat status;
  if (error == DosError::kNone) {
    // Links are followed, so the attributes are those of the target.
    if (fstatat(location.directory, name_.data(), &status, 0) != 0) {
      error = FromErrno(errno);
    } else {
      if (S_ISDIR(status.st_mode)) attributes |= kAttributeDirectory;
      if ((status.st_mode & kAnyWriteBit) == 0) attributes |= kAttributeReadOnly;
    }
  }
  Release(location);
  return error == DosError::kNone ? Success(attributes) : Failure(error);
}

DosResult DosFiles::Delete(std::string_view path) {
  Location location;
  DosError error = Locate(path, location);
  if (error == DosError::kNone && !location.exists) error = DosError::kFileNotFound;
  // Flags of 0 make unlinkat remove a symbolic link itself rather than its target, and refuse a
  // directory.
  if (error == DosError::kNone && unlinkat(location.directory, name_.data(), 0) != 0) error = FromErrno(errno);
  // Needed after a failure too, because Locate may have opened directories on the way before it
  // gave up.
  Release(location);
  return error == DosError::kNone ? Success(0) : Failure(error);
}

DosResult DosFiles::Rename(std::string_view from, std::string_view to) {
  Location source;
  DosError error = Locate(from, source);
  if (error == DosError::kNone && !source.exists) error = DosError::kFileNotFound;
  if (error != DosError::kNone) {
    Release(source);
    return Failure(error);
  }
  // The second Locate overwrites name_, so the source's host name must be copied first.
  std::array<char, 256> source_name = name_;
  Location target;
  error = Locate(to, target);
  // A read-only file or a directory of the new name is not replaced, as creating it would not be.
  if (error == DosError::kNone && target.exists) error = CheckOpenable(target.directory, name_.data(), true);
  // When the new name matched an entry in another case, name_ holds that entry's spelling:
  // renaming to SAVE.TXT over save.txt replaces save.txt and keeps the lower case.
  if (error == DosError::kNone &&
      renameat(source.directory, source_name.data(), target.directory, name_.data()) != 0) {
    error = FromErrno(errno);
  }
  Release(target);
  Release(source);
  return error == DosError::kNone ? Success(0) : Failure(error);
}

DosResult DosFiles::Open(std::string_view path, uint8_t access) {
  // An access code of 0x42 gives 0x42 & 7 = 2, read and write; low bits of 3 to 7 are refused
  // below.
  const auto mode = static_cast<uint8_t>(access & 0x07);  // the sharing bits are not modelled
  if (mode > kAccessReadWrite) return Failure(DosError::kInvalidAccess);
  // The slot stays free until an OpenFile is stored in it, so the failures below have nothing to
  // undo.
  OpenFile* slot = FreeSlot();
  if (slot == nullptr) return Failure(DosError::kTooManyOpenFiles);

  Location location;
  DosError error = LocateForOpen(path, location);
  if (error == DosError::kNone && !location.exists) error = DosError::kFileNotFound;
  // This comes before openat because opening something like a FIFO could block the program.
  if (error == DosError::kNone) error = CheckOpenable(location.directory, name_.data(), mode != kAccessRead);
  if (error == DosError::kNone) {
    // Indexed by mode, which the test above has limited to 0, 1 and 2.
    constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const int fd = openat(location.directory, name_.data(), kFlags[mode] | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = FromErrno(errno);
    } else {
      *slot = OpenFile{fd, mode};
    }
  }
  Release(location);
  return error == DosError::kNone ? Success(HandleOf(slot)) : Failure(error);
}

DosResult DosFiles::Create(std::string_view path, uint16_t attributes) {
  if (attributes & (kAttributeVolumeLabel | kAttributeDirectory)) {
    return Failure(DosError::kAccessDenied);
  }
  OpenFile* slot = FreeSlot();
  if (slot == nullptr) return Failure(DosError::kTooManyOpenFiles);

  Location location;
  DosError error = Locate(path, location);
  if (error == DosError::kNone && location.exists) {
    // Must precede the openat below, whose O_TRUNC would empty the file as it opens it.
    error = CheckOpenable(location.directory, name_.data(), true);
  }
  if (error == DosError::kNone) {
    const int fd = openat(location.directory, name_.data(),
                          O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      error = FromErrno(errno);
    } else {
      struct stat status;
      if ((attributes & kAttributeReadOnly) && fstat(fd, &status) == 0) {
        // Read-only from now on; the handle DOS gives back still writes.
        fchmod(fd, status.st_mode & ~kAnyWriteBit & 07777);
      }
      *slot = OpenFile{fd, kAccessReadWrite};
    }
  }
  Release(location);
  return error == DosError::kNone ? Success(HandleOf(slot)) : Failure(error);
}

DosResult DosFiles::CreateTemporary(char* path, std::size_t capacity) {
  constexpr int kAttempts = 64;
  const std::size_t length = strnlen(path, capacity);
  // A path without a terminator in its buffer has length equal to capacity and fails here. With a
  // capacity of 80, a length of 67 leaves exactly 13 and passes, while 68 is refused.
  if (capacity - length < kTemporaryNameRoom) return Failure(DosError::kPathNotFound);
  OpenFile* slot = FreeSlot();
  if (slot == nullptr) return Failure(DosError::kTooManyOpenFiles);
  DosError error = DosError::kAccessDenied;  // when every name tried was taken
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A linear congruential step modulo 2^32; with this multiplier and odd increment it has full
    // period, so the 64 attempts try 64 different names.
    temporary_number_ = temporary_number_ * 1664525u + 1013904223u;
    std::snprintf(path + length, kTemporaryNameRoom, "%08X", static_cast<unsigned>(temporary_number_));
    Location location;
    // Looks up the whole path again, name included, which leaves the new name in name_ and its
    // directory in location.
    error = Locate(path, location);
    if ((error == DosError::kNone && location.exists) || error == DosError::kAmbiguousName) {
      Release(location);  // the name is taken, in some case: the next one
      error = DosError::kAccessDenied;
      continue;
    }
    if (error != DosError::kNone) break;
    // Exclusively: a file that appeared meanwhile is never opened, let alone cut.
    const int fd = openat(location.directory, name_.data(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      // Saved at once, because the close inside Release may change errno.
      const int reason = errno;
      Release(location);
      error = FromErrno(reason);
      if (reason == EEXIST) continue;
      break;
    }
    // The slot needs a descriptor of its own: the one in location is either closed by Release or
    // shared with the other lookups.
    const int directory = dup(location.directory);
    if (directory < 0) {
      unlinkat(location.directory, name_.data(), 0);
      close(fd);
      Release(location);
      error = DosError::kTooManyOpenFiles;
      break;
    }
    *slot = OpenFile{fd, kAccessReadWrite, directory, {}};
    std::memcpy(slot->temporary_name.data(), name_.data(), kTemporaryNameRoom);
    Release(location);
    return Success(HandleOf(slot));
  }
  // Cuts the last name tried off again, so that on failure the caller gets its path back as it
  // was.
  path[length] = '\0';
  return Failure(error);
}

int DosFiles::CreateUnique(int directory, std::array<char, kTemporaryNameRoom>& name) {
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporary_number_ = temporary_number_ * 1664525u + 1013904223u;
    std::snprintf(name.data(), name.size(), "%08X", static_cast<unsigned>(temporary_number_));
    if (FindEntry(directory, name.data()) != Match::kNone) continue;  // taken, in some case
    const int fd = openat(directory, name.data(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    // Losing a race for the name moves on to the next number; other errors go back with errno
    // intact for the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  // FindEntry may have left errno at anything, so a run of 64 taken names sets it explicitly.
  errno = EEXIST;
  return -1;
}

// Each round looks at the entry in name_ without following it. If it is a link, name_ and the
// directory move on to what the link names, taken literally, without the case folding of DOS
// paths.
DosError DosFiles::FollowLinks(Location& location) {
  // As many links in a row as the host itself follows.
  constexpr int kMostLinks = 40;
  std::array<char, 4096> target{};
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat status;
    if (fstatat(location.directory, name_.data(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) {
        location.exists = false;  // a link to a file yet to be made: the save makes it
        return DosError::kNone;
      }
      return FromErrno(errno);
    }
    if (!S_ISLNK(status.st_mode)) return DosError::kNone;
    const ssize_t length = readlinkat(location.directory, name_.data(), target.data(), target.size() - 1);
    if (length <= 0) return DosError::kAccessDenied;
    target[static_cast<std::size_t>(length)] = '\0';
    const std::string_view path(target.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A link to a directory, or to a name that is one, leads to no file.
    if (leaf.empty() || leaf == "." || leaf == "..") return DosError::kAccessDenied;
    // Must come before the directory part is cut off below: for a link to "/x" the terminator
    // lands on the x that leaf still points at.
    if (!SetName(leaf)) return DosError::kFileNotFound;
    if (slash != std::string_view::npos) {
      const int from = path.front() == '/' ? AT_FDCWD : location.directory;
      // For "../src/a.c" the last slash is at 6, so the leaf is "a.c" and target is cut to
      // "../src".
      target[slash == 0 ? 1 : slash] = '\0';  // the link's directory part, "/" for the root
      const int next = openat(from, target.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) return errno == ENOENT || errno == ENOTDIR ? DosError::kPathNotFound : FromErrno(errno);
      // The old directory is closed only now, since a relative link had to be opened from it.
      Release(location);
      location.directory = next;
      location.owned = true;
    }
    // Release has cleared this flag; the next round checks whether the entry is really there.
    location.exists = true;
  }
  return DosError::kAccessDenied;  // a loop of links
}

DosResult DosFiles::CreateReplacement(std::string_view path) {
  OpenFile* slot = FreeSlot();
  if (slot == nullptr) return Failure(DosError::kTooManyOpenFiles);
  Location location;
  DosError error = Locate(path, location);
  // The second test of exists below is not redundant: FollowLinks clears it when the link's target
  // is yet to be made, and then there is nothing to check.
  if (error == DosError::kNone && location.exists) error = FollowLinks(location);
  if (error == DosError::kNone && location.exists) error = CheckOpenable(location.directory, name_.data(), true);
  OpenFile file;
  if (error == DosError::kNone) {
    // Copied before CreateUnique runs, because its lookups may overwrite name_.
    std::memcpy(file.replaced_name.data(), name_.data(), file.replaced_name.size());
    file.replaced_directory = dup(location.directory);
    if (file.replaced_directory < 0) error = DosError::kTooManyOpenFiles;
  }
  if (error == DosError::kNone) {
#ifdef O_TMPFILE
    // Unnamed, so that nothing is left to find if the program is killed while saving;
    // it is named through /proc, so only where that is there to name it.
    if (access("/proc/self/fd", X_OK) == 0) {
      file.fd = openat(location.directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    }
#endif
    // Reached with a negative fd when O_TMPFILE is not defined, /proc is not there, or the file
    // system refused the unnamed file.
    if (file.fd < 0) {
      file.fd = CreateUnique(location.directory, file.temporary_name);
      if (file.fd >= 0) file.temporary_directory = dup(file.replaced_directory);
      if (file.fd >= 0 && file.temporary_directory < 0) {
        unlinkat(location.directory, file.temporary_name.data(), 0);
        close(file.fd);
        file.fd = -1;
        // The cleanup calls may have changed errno; EMFILE makes FromErrno below report
        // kTooManyOpenFiles.
        errno = EMFILE;
      }
    }
    if (file.fd < 0) {
      error = FromErrno(errno);
      close(file.replaced_directory);
    }
  }
  Release(location);
  if (error != DosError::kNone) return Failure(error);
  file.access = kAccessReadWrite;
  *slot = file;
  return Success(HandleOf(slot));
}

DosResult DosFiles::CommitReplacement(uint16_t handle) {
  OpenFile* file = FileAt(handle);
  // Handles from Open, Create and CreateTemporary have no replaced_directory and are refused, and
  // they stay open.
  if (file == nullptr || file->replaced_directory < 0) return Failure(DosError::kInvalidHandle);
  const int directory = file->replaced_directory;
  const char* name = file->replaced_name.data();
  struct stat replaced;
  // Looked up again now, since the file may have appeared or gone while the replacement was being
  // written. If there is none, the new file keeps the mode it was created with.
  const bool replacing = fstatat(directory, name, &replaced, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing) {
    // If neither fchown succeeds, the group bits are replaced by those of others: 0664 becomes
    // 0604 | 0040 = 0644, and 0750 becomes 0700.
    mode_t mode = replaced.st_mode & 07777;
    // Where the group cannot be kept, its members get no more than everyone else.
    if (fchown(file->fd, replaced.st_uid, replaced.st_gid) != 0 &&
        fchown(file->fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
      mode = static_cast<mode_t>((mode & ~S_IRWXG) | ((mode & S_IRWXO) << 3));
    }
    // Set after fchown, because a change of owner can clear the set-user-ID and set-group-ID bits.
    fchmod(file->fd, mode);
  }
  bool placed = false;
  if (file->temporary_directory >= 0) {
    // Both names are in one directory, so the rename stays within one file system and swaps the
    // file in one step.
    placed = renameat(directory, file->temporary_name.data(), directory, name) == 0;
  } else {
    char descriptor[32];
    // The unnamed file is reached through its descriptor's entry in /proc; AT_SYMLINK_FOLLOW makes
    // linkat link the file behind that entry, not the entry itself.
    std::snprintf(descriptor, sizeof descriptor, "/proc/self/fd/%d", file->fd);
    // A new file takes its name at once; one in place of another gets a
    // name of its own first and then takes the other's in one step.
    placed = !replacing && linkat(AT_FDCWD, descriptor, directory, name, AT_SYMLINK_FOLLOW) == 0;
    // Also reached when a new file's direct link failed, for instance because the name has
    // appeared meanwhile.
    for (int attempt = 0; !placed && attempt < 64; ++attempt) {
      temporary_number_ = temporary_number_ * 1664525u + 1013904223u;
      std::snprintf(file->temporary_name.data(), kTemporaryNameRoom, "%08X", static_cast<unsigned>(temporary_number_));
      if (linkat(AT_FDCWD, descriptor, directory, file->temporary_name.data(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) continue;
        break;
      }
      // Recorded before the rename, so that Discard deletes the temporary name if the rename
      // fails. Should dup fail as well, the line after the rename removes the name directly.
      file->temporary_directory = dup(directory);
      placed = renameat(directory, file->temporary_name.data(), directory, name) == 0;
      if (file->temporary_directory < 0 && !placed) unlinkat(directory, file->temporary_name.data(), 0);
      break;
    }
  }
  // Read before the closes below, which may change errno.
  const int reason = errno;
  if (placed && file->temporary_directory >= 0) {
    close(file->temporary_directory);
    file->temporary_directory = -1;  // its name is the replaced file's now
  }
  Discard(*file);
  return placed ? Success(0) : Failure(FromErrno(reason));
}

void DosFiles::Discard(OpenFile& file) {
  if (file.temporary_directory >= 0) {
    // A temporary file that is closed stays, unless it was to replace another.
    if (file.replaced_directory >= 0) unlinkat(file.temporary_directory, file.temporary_name.data(), 0);
    close(file.temporary_directory);
  }
  if (file.replaced_directory >= 0) close(file.replaced_directory);
  close(file.fd);
  // Puts fd back to -1, which is what makes the handle free again.
  file = OpenFile{};
}

DosResult DosFiles::Close(uint16_t handle) {
  OpenFile* file = FileAt(handle);
  if (file == nullptr) return Failure(DosError::kInvalidHandle);
  Discard(*file);
  return Success(0);
}

DosResult DosFiles::Read(uint16_t handle, void* buffer, uint16_t count) {
  OpenFile* file = FileAt(handle);
  if (file == nullptr) return Failure(DosError::kInvalidHandle);
  if (file->access == kAccessWrite) return Failure(DosError::kAccessDenied);
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  // Goes on after short reads, so a count below the one asked for means the end of the file was
  // reached.
  while (done < count) {
    const ssize_t n = read(file->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(DosError::kAccessDenied);
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return Success(done);
}

DosResult DosFiles::Write(uint16_t handle, const void* buffer, uint16_t count) {
  OpenFile* file = FileAt(handle);
  if (file == nullptr) return Failure(DosError::kInvalidHandle);
  if (file->access == kAccessRead) return Failure(DosError::kAccessDenied);
  if (count == 0) {
    const off_t position = lseek(file->fd, 0, SEEK_CUR);
    // Truncating at the current position can also lengthen the file: after a seek past the end,
    // ftruncate fills the gap with zeros.
    if (position < 0 || ftruncate(file->fd, position) != 0) return Failure(DosError::kAccessDenied);
    return Success(0);
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = write(file->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A used-up quota and the file size limit count as a full disk too; the bytes already written
    // are reported as a success.
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;  // disk full
    if (n < 0) return Failure(DosError::kAccessDenied);
    done += static_cast<uint32_t>(n);
  }
  return Success(done);
}

DosResult DosFiles::Seek(uint16_t handle, uint8_t method, int32_t offset) {
  OpenFile* file = FileAt(handle);
  if (file == nullptr) return Failure(DosError::kInvalidHandle);
  constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // Keeps the index into kWhence within its three entries.
  if (method > kSeekFromEnd) return Failure(DosError::kInvalidFunction);
  // A negative offset is fine with methods 1 and 2 as long as the result is not before the start:
  // -10 from the end of a 100-byte file gives 90.
  const off_t position = lseek(file->fd, offset, kWhence[method]);
  if (position < 0) return Failure(DosError::kInvalidFunction);
  return Success(static_cast<uint32_t>(position));
}

// For C:\DOS\EDIT.COM the drive is dropped, the separator selects the root, DOS is matched and
// opened, and EDIT.COM is looked up in it. A missing last component is no error: exists is false
// and name_ holds the name as given, ready for creating.
DosError DosFiles::Locate(std::string_view path, Location& location) {
  path = path.substr(0, path.find('\0'));
  if (path.size() >= 2 && path[1] == ':' && LowerAscii(path[0]) >= 'a' && LowerAscii(path[0]) <= 'z') {
    path.remove_prefix(2);
  }
  location.owned = false;
  // Borrowed, not owned, so Release leaves this descriptor open for later lookups.
  location.directory = current_directory_fd_;
  if (!path.empty() && IsSeparator(path.front())) {
    location.directory = root_fd_;
    path.remove_prefix(1);
  }
  if (location.directory < 0) return DosError::kPathNotFound;

  for (;;) {
    std::size_t end = 0;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(0, end);
    if (end == path.size()) {
      // The last component: the file itself.
      if (component.empty()) return DosError::kFileNotFound;
      const Match match = FindEntry(location.directory, component);
      if (match == Match::kMany) return DosError::kAmbiguousName;
      location.exists = match == Match::kOne;
      if (!location.exists && !SetName(component)) return DosError::kFileNotFound;
      return DosError::kNone;
    }
    // An empty component comes from doubled separators, as in A\\B, and ends in kPathNotFound.
    const Match match = component.empty() ? Match::kNone : FindEntry(location.directory, component);
    if (match == Match::kMany) return DosError::kAmbiguousName;
    if (match == Match::kNone) return DosError::kPathNotFound;
    // name_ now holds the host's spelling that FindEntry matched, which may differ in case from
    // component.
    const int next = openat(location.directory, name_.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return errno == EMFILE || errno == ENFILE ? DosError::kTooManyOpenFiles
                                                            : DosError::kPathNotFound;
    // Only after the openat above, which was relative to this directory. At most one directory
    // opened by the walk is kept at a time.
    Release(location);
    location.directory = next;
    location.owned = true;
    path.remove_prefix(end + 1);
  }
}

// Resetting the location makes a second Release harmless, as owned is then false.
void DosFiles::Release(Location& location) {
  if (location.owned) close(location.directory);
  location = Location{};
}

bool DosFiles::SetName(std::string_view name) {
  // One byte is kept for the terminator, so the longest name that fits has 255 bytes.
  if (name.size() >= name_.size()) return false;
  std::memcpy(name_.data(), name.data(), name.size());
  name_[name.size()] = '\0';
  return true;
}

// Scans `directory` for `name`: an exact match wins, else the one entry that
// differs only in case; two or more such entries are kMany. On kOne name_
// holds the entry's host name.
DosFiles::Match DosFiles::FindEntry(int directory, std::string_view name) {
  // An entry that long could not be stored in name_. In Locate the SetName that follows a miss
  // then fails too, giving kFileNotFound.
  if (name.size() >= name_.size()) return Match::kNone;
  int matches = 0;
  auto consider = [&](const char* entry) {
    const std::string_view entry_name(entry);
    if (entry_name == name) {
      SetName(entry_name);
      return true;  // nothing can match better
    }
    // Only the first match that differs in case is stored, and the scan goes on, since an exact
    // match or a second rival may come later. With kMany, name_ has been overwritten by the first
    // one.
    if (EqualIgnoringCase(entry_name, name) && ++matches == 1) SetName(entry_name);
    return false;
  };
#if defined(__linux__)
  // getdents64 reads into our own buffer: no allocation per lookup.
  if (lseek(directory, 0, SEEK_SET) < 0) return Match::kNone;
  for (;;) {
    const ssize_t length = getdents64(directory, entries_.data(), entries_.size());
    // A read error ends the scan like the end of the directory, and the matches so far decide.
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries_.data() + at);
      // Records vary in length, so each one gives the distance to the next.
      at += entry->d_reclen;
      if (consider(entry->d_name)) return Match::kOne;
    }
  }
#else
  // closedir closes the descriptor it was given, so the stream gets a duplicate. The two share one
  // read position, hence the rewinddir below.
  const int copy = dup(directory);
  DIR* stream = copy < 0 ? nullptr : fdopendir(copy);
  if (stream == nullptr) {
    if (copy >= 0) close(copy);
    return Match::kNone;
  }
  rewinddir(stream);
  while (const dirent* entry = readdir(stream)) {
    if (consider(entry->d_name)) {
      closedir(stream);
      return Match::kOne;
    }
  }
  closedir(stream);
#endif
  return matches == 0 ? Match::kNone : matches == 1 ? Match::kOne : Match::kMany;
}

DosFiles::OpenFile* DosFiles::FreeSlot() {
  // Starts past the device handles, so slots 0 to 4 are never given out.
  for (int handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (files_[handle].fd < 0) return &files_[handle];
  }
  return nullptr;
}

DosFiles::OpenFile* DosFiles::FileAt(uint16_t handle) {
  // The range test comes first because the handle is the program's own value and indexes files_.
  if (handle < kFirstFileHandle || handle >= kHandleCount || files_[handle].fd < 0) return nullptr;
  return &files_[handle];
}

uint16_t DosFiles::HandleOf(const OpenFile* file) const {
  // The slot's distance from the start of files_ is the handle, so the pointer must point into
  // that array.
  return static_cast<uint16_t>(file - files_.data());
}

}  // namespace platform
