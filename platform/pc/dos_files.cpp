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
  if (fstatat(directory, name, &status, 0) != 0) return FromErrno(errno);
  if (!S_ISREG(status.st_mode)) return DosError::kAccessDenied;
  if (for_writing && (status.st_mode & kAnyWriteBit) == 0) return DosError::kAccessDenied;
  return DosError::kNone;
}

}  // namespace

DosFiles::DosFiles(const char* current_directory) {
  current_directory_fd_ = open(current_directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  root_fd_ = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Two programs saving into one directory at once start far apart.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  temporary_number_ = static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(now.tv_nsec);
}

DosFiles::~DosFiles() {
  for (OpenFile& file : files_) {
    if (file.temporary_directory >= 0) {
      unlinkat(file.temporary_directory, file.temporary_name.data(), 0);
      close(file.temporary_directory);
    }
    if (file.fd >= 0) close(file.fd);
  }
  if (current_directory_fd_ >= 0) close(current_directory_fd_);
  if (root_fd_ >= 0) close(root_fd_);
  for (int fd : append_fds_) {
    if (fd >= 0) close(fd);
  }
}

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
  if (error != DosError::kNone || location.exists || !bare_name) return error;
  for (int fd : append_fds_) {
    if (fd >= 0 && FindEntry(fd, path.substr(0, path.find('\0')))) {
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
  if (error == DosError::kNone && unlinkat(location.directory, name_.data(), 0) != 0) error = FromErrno(errno);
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
  std::array<char, 256> source_name = name_;
  Location target;
  error = Locate(to, target);
  // A read-only file or a directory of the new name is not replaced, as creating it would not be.
  if (error == DosError::kNone && target.exists) error = CheckOpenable(target.directory, name_.data(), true);
  if (error == DosError::kNone &&
      renameat(source.directory, source_name.data(), target.directory, name_.data()) != 0) {
    error = FromErrno(errno);
  }
  Release(target);
  Release(source);
  return error == DosError::kNone ? Success(0) : Failure(error);
}

DosResult DosFiles::Open(std::string_view path, uint8_t access) {
  const auto mode = static_cast<uint8_t>(access & 0x07);  // the sharing bits are not modelled
  if (mode > kAccessReadWrite) return Failure(DosError::kInvalidAccess);
  OpenFile* slot = FreeSlot();
  if (slot == nullptr) return Failure(DosError::kTooManyOpenFiles);

  Location location;
  DosError error = LocateForOpen(path, location);
  if (error == DosError::kNone && !location.exists) error = DosError::kFileNotFound;
  if (error == DosError::kNone) error = CheckOpenable(location.directory, name_.data(), mode != kAccessRead);
  if (error == DosError::kNone) {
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
  if (capacity - length < kTemporaryNameRoom) return Failure(DosError::kPathNotFound);
  OpenFile* slot = FreeSlot();
  if (slot == nullptr) return Failure(DosError::kTooManyOpenFiles);
  DosError error = DosError::kAccessDenied;  // when every name tried was taken
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporary_number_ = temporary_number_ * 1664525u + 1013904223u;
    std::snprintf(path + length, kTemporaryNameRoom, "%08X", static_cast<unsigned>(temporary_number_));
    Location location;
    error = Locate(path, location);
    if (error == DosError::kNone && location.exists) {
      Release(location);  // the name is taken, in some case: the next one
      error = DosError::kAccessDenied;
      continue;
    }
    if (error != DosError::kNone) break;
    // Exclusively: a file that appeared meanwhile is never opened, let alone cut.
    const int fd = openat(location.directory, name_.data(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      const int reason = errno;
      Release(location);
      error = FromErrno(reason);
      if (reason == EEXIST) continue;
      break;
    }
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
  path[length] = '\0';
  return Failure(error);
}

DosResult DosFiles::Close(uint16_t handle) {
  OpenFile* file = FileAt(handle);
  if (file == nullptr) return Failure(DosError::kInvalidHandle);
  if (file->temporary_directory >= 0) close(file->temporary_directory);
  close(file->fd);
  *file = OpenFile{};
  return Success(0);
}

DosResult DosFiles::Read(uint16_t handle, void* buffer, uint16_t count) {
  OpenFile* file = FileAt(handle);
  if (file == nullptr) return Failure(DosError::kInvalidHandle);
  if (file->access == kAccessWrite) return Failure(DosError::kAccessDenied);
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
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
    if (position < 0 || ftruncate(file->fd, position) != 0) return Failure(DosError::kAccessDenied);
    return Success(0);
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = write(file->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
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
  if (method > kSeekFromEnd) return Failure(DosError::kInvalidFunction);
  const off_t position = lseek(file->fd, offset, kWhence[method]);
  if (position < 0) return Failure(DosError::kInvalidFunction);
  return Success(static_cast<uint32_t>(position));
}

DosError DosFiles::Locate(std::string_view path, Location& location) {
  path = path.substr(0, path.find('\0'));
  if (path.size() >= 2 && path[1] == ':' && LowerAscii(path[0]) >= 'a' && LowerAscii(path[0]) <= 'z') {
    path.remove_prefix(2);
  }
  location.owned = false;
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
      location.exists = FindEntry(location.directory, component);
      if (!location.exists && !SetName(component)) return DosError::kFileNotFound;
      return DosError::kNone;
    }
    if (component.empty() || !FindEntry(location.directory, component)) {
      return DosError::kPathNotFound;
    }
    const int next = openat(location.directory, name_.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return errno == EMFILE || errno == ENFILE ? DosError::kTooManyOpenFiles
                                                            : DosError::kPathNotFound;
    Release(location);
    location.directory = next;
    location.owned = true;
    path.remove_prefix(end + 1);
  }
}

void DosFiles::Release(Location& location) {
  if (location.owned) close(location.directory);
  location = Location{};
}

bool DosFiles::SetName(std::string_view name) {
  if (name.size() >= name_.size()) return false;
  std::memcpy(name_.data(), name.data(), name.size());
  name_[name.size()] = '\0';
  return true;
}

// Scans `directory` for `name`: an exact match wins, else the first entry that
// differs only in case. On success name_ holds the entry's host name.
bool DosFiles::FindEntry(int directory, std::string_view name) {
  if (name.size() >= name_.size()) return false;
  bool found = false;
  auto consider = [&](const char* entry) {
    const std::string_view entry_name(entry);
    if (entry_name == name) {
      SetName(entry_name);
      return true;  // nothing can match better
    }
    if (!found && EqualIgnoringCase(entry_name, name)) {
      SetName(entry_name);
      found = true;
    }
    return false;
  };
#if defined(__linux__)
  // getdents64 reads into our own buffer: no allocation per lookup.
  if (lseek(directory, 0, SEEK_SET) < 0) return false;
  for (;;) {
    const ssize_t length = getdents64(directory, entries_.data(), entries_.size());
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries_.data() + at);
      at += entry->d_reclen;
      if (consider(entry->d_name)) return true;
    }
  }
#else
  const int copy = dup(directory);
  DIR* stream = copy < 0 ? nullptr : fdopendir(copy);
  if (stream == nullptr) {
    if (copy >= 0) close(copy);
    return false;
  }
  rewinddir(stream);
  while (const dirent* entry = readdir(stream)) {
    if (consider(entry->d_name)) {
      closedir(stream);
      return true;
    }
  }
  closedir(stream);
#endif
  return found;
}

DosFiles::OpenFile* DosFiles::FreeSlot() {
  for (int handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (files_[handle].fd < 0) return &files_[handle];
  }
  return nullptr;
}

DosFiles::OpenFile* DosFiles::FileAt(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount || files_[handle].fd < 0) return nullptr;
  return &files_[handle];
}

uint16_t DosFiles::HandleOf(const OpenFile* file) const {
  return static_cast<uint16_t>(file - files_.data());
}

}  // namespace platform
