/*
 * Makes the link, remembers its path and target in fixed buffers, and removes it again when the
 * object is destroyed. Removal compares the link's present target with the remembered one, so a
 * link that another maker has since pointed elsewhere stays.
 */
#include "board/program/pty_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace board {
namespace {

bool CopyTo(std::string_view text, std::array<char, 4096>& buffer) {
  if (text.size() >= buffer.size()) return false;
  text.copy(buffer.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

// Whether the link at `path` still points at `target`.
bool PointsAt(const char* path, const char* target) {
  // readlink writes no terminator; the zeroed buffer, read one byte short, supplies it for strcmp.
  std::array<char, 4096> read{};
  const ssize_t length = readlink(path, read.data(), read.size() - 1);
  return length >= 0 && std::strcmp(read.data(), target) == 0;
}

}  // namespace

PtyLink::~PtyLink() { RemoveIfStillOurs(); }

void PtyLink::RemoveIfStillOurs() const {
  if (made_ && PointsAt(path_.data(), target_.data())) unlink(path_.data());
}

std::string_view PtyLink::Make(std::string_view path, std::string_view target) {
  if (!CopyTo(path, path_) || !CopyTo(target, target_)) return "path too long";
  struct stat existing;
  if (lstat(path_.data(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    return "exists and is not a symbolic link";
  }
  // Made beside it and renamed over it: at no moment is there no link.
  std::array<char, 4096 + 32> temporary{};
  std::snprintf(temporary.data(), temporary.size(), "%s.%ld.new", path_.data(), static_cast<long>(getpid()));
  if (symlink(target_.data(), temporary.data()) != 0) return std::strerror(errno);
  if (rename(temporary.data(), path_.data()) != 0) {
    // Saved first, because unlink may change errno.
    const int error = errno;
    unlink(temporary.data());
    return std::strerror(error);
  }
  // Set after the rename, so a first Make that fails leaves the destructor nothing to remove.
  made_ = true;
  return {};
}

}  // namespace board
