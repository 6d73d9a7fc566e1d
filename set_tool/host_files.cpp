#include "set_tool/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace set_tool {
namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string Reason(int error) { return std::strerror(error); }

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Where the bytes go: the file a link leads to, or the path itself.
struct Target {
  bool ok;
  std::string problem;
  std::string path;
  bool exists;
  struct stat status;
};

Target ResolveTarget(const std::string& path) {
  Target target{false, {}, path, false, {}};
  struct stat link_status {};
  if (lstat(path.c_str(), &link_status) != 0) {
    if (errno != ENOENT) return {false, Reason(errno), path, false, {}};
    target.ok = true;
    return target;
  }
  if (S_ISLNK(link_status.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return {false, "a symbolic link that leads to no file", path, false, {}};
    target.path = resolved;
    std::free(resolved);
  }
  if (stat(target.path.c_str(), &target.status) != 0) return {false, Reason(errno), path, false, {}};
  if (!S_ISREG(target.status.st_mode)) return {false, "not a regular file: nothing was written", path, false, {}};
  // A file nobody may write is kept as it is, as quiv's saves keep one.
  if ((target.status.st_mode & 0222) == 0) return {false, "read-only: nothing was written", path, false, {}};
  target.exists = true;
  target.ok = true;
  return target;
}

}  // namespace

FoundFile FindFile(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0) return {path, false};
  const std::string name = NameOf(path);
  DIR* entries = opendir(DirectoryOf(path).c_str());
  if (entries == nullptr) return {path, false};
  FoundFile found{path, false};
  int matches = 0;
  while (const dirent* entry = readdir(entries)) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    if (++matches == 1) found.path = path.substr(0, path.size() - name.size()) + entry->d_name;
  }
  closedir(entries);
  if (matches > 1) return {path, true};
  return found;
}

FileBytes ReadWholeFile(const std::string& path, std::size_t limit) {
  FileBytes read{false, false, {}, {}};
  // Not blocking on a FIFO or a device: only a regular file is read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    read.missing = errno == ENOENT;
    read.problem = Reason(errno);
    return read;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    read.problem = "not a regular file";
  } else if (static_cast<uint64_t>(status.st_size) > limit) {
    read.problem = "too large for a set file or picture (" + std::to_string(status.st_size) + " bytes)";
  } else {
    read.bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    for (;;) {
      if (done == read.bytes.size()) read.bytes.resize(done + 1);  // a file that grew is read to its end
      const ssize_t n = ::read(fd, read.bytes.data() + done, read.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read.problem = Reason(errno);
        break;
      }
      if (n == 0) {
        read.bytes.resize(done);
        read.ok = true;
        break;
      }
      done += static_cast<std::size_t>(n);
      if (done > limit) {
        read.problem = "too large for a set file or picture";
        break;
      }
    }
  }
  close(fd);
  if (!read.ok) read.bytes.clear();
  return read;
}

Written ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  const Target target = ResolveTarget(path);
  if (!target.ok) return {false, target.problem};
  std::string temporary = Joined(DirectoryOf(target.path), "." + NameOf(target.path) + ".XXXXXX");
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return {false, Reason(errno)};
  temporary = name.data();
  bool ok = WriteAll(fd, bytes);
  int error = ok ? 0 : (errno != 0 ? errno : ENOSPC);
  if (ok) {
    if (target.exists) {
      // The owner only where the user may give it; the mode always.
      if (fchown(fd, target.status.st_uid, target.status.st_gid) != 0) {
        (void)!fchown(fd, static_cast<uid_t>(-1), target.status.st_gid);
      }
      ok = fchmod(fd, target.status.st_mode & 07777) == 0;
    } else {
      ok = fchmod(fd, NewFileMode()) == 0;
    }
    if (!ok) error = errno;
  }
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temporary.c_str(), target.path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return {false, Reason(error)};
  }
  return {true, {}};
}

}  // namespace set_tool
