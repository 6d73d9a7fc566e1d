#include "platform/serial/terminal_sessions.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

bool IsProcessNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

// Whether the process /proc/`name` has the device as its controlling terminal.
// One that ended meanwhile has no stat to read and does not.
bool ProcessHasTerminal(int proc, const char* name, dev_t device) {
  std::array<char, 64> stat_path{};
  std::snprintf(stat_path.data(), stat_path.size(), "%s/stat", name);
  const int fd = openat(proc, stat_path.data(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 1024> line;
  const ssize_t length = read(fd, line.data(), line.size());
  close(fd);
  return length > 0 && StatLineHasTerminal(std::string_view(line.data(), static_cast<std::size_t>(length)), device);
}

}  // namespace

bool StatLineHasTerminal(std::string_view stat_line, dev_t device) {
  // The command name in field 2 may hold blanks and parentheses: the fields
  // after it start behind its last ')'.
  const char* begin = stat_line.data();
  const char* end = begin + stat_line.size();
  const char* cursor = end;
  while (cursor > begin && cursor[-1] != ')') --cursor;
  if (cursor == begin) return false;
  // Fields 3 (state) to 6 (session) come first.
  for (int field = 3; field <= 6; ++field) {
    while (cursor < end && *cursor == ' ') ++cursor;
    while (cursor < end && *cursor != ' ') ++cursor;
  }
  while (cursor < end && *cursor == ' ') ++cursor;
  // Printed as a signed int: a minor number above 0x7FFFF reads negative.
  const bool negative = cursor < end && *cursor == '-';
  if (negative) ++cursor;
  int64_t value = 0;
  bool digits = false;
  for (; cursor < end && *cursor >= '0' && *cursor <= '9' && value < (int64_t{1} << 40); ++cursor, digits = true) {
    value = value * 10 + (*cursor - '0');
  }
  const uint32_t field = static_cast<uint32_t>(negative ? -value : value);
  if (!digits || field == 0) return false;
  // Encoded with the minor number in bits 0-7 and 20-31, the major in bits 8-19.
  const unsigned major_number = static_cast<unsigned>((field >> 8) & 0xFFF);
  const unsigned minor_number = static_cast<unsigned>((field & 0xFF) | ((field >> 12) & 0xFFF00));
  return major_number == major(device) && minor_number == minor(device);
}

bool IsPseudoTerminal(int fd) {
  struct statfs file_system;
  return fstatfs(fd, &file_system) == 0 && file_system.f_type == DEVPTS_SUPER_MAGIC;
}

bool LeadsToPseudoTerminal(const char* path) {
  struct statfs file_system;
  return statfs(path, &file_system) == 0 && file_system.f_type == DEVPTS_SUPER_MAGIC;
}

bool IsSomeSessionsTerminal(dev_t device) {
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return false;
  // The directory is read in fixed-size pieces, without a DIR on the heap.
  alignas(dirent64) std::array<char, 8192> entries;
  bool found = false;
  for (;;) {
    const ssize_t length = getdents64(proc, entries.data(), entries.size());
    if (length <= 0) break;
    for (ssize_t offset = 0; offset < length && !found;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + offset);
      offset += entry->d_reclen;
      found = IsProcessNumber(entry->d_name) && ProcessHasTerminal(proc, entry->d_name, device);
    }
    if (found) break;
  }
  close(proc);
  return found;
}

}  // namespace platform
