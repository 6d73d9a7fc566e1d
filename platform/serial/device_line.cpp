#include "platform/serial/device_line.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/host/terminal_rescue.h"
#include "platform/serial/terminal_sessions.h"

namespace platform {
namespace {

// The descriptor is the terminal quiv runs on: one of its standard
// descriptors' devices, or its controlling terminal (which /dev/tty names).
bool IsOwnTerminal(int fd) {
  struct stat device;
  if (fstat(fd, &device) != 0) return false;
  for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own;
    if (fstat(standard, &own) == 0 && S_ISCHR(own.st_mode) && S_ISCHR(device.st_mode) &&
        own.st_rdev == device.st_rdev) {
      return true;
    }
  }
  const pid_t session = tcgetsid(fd);
  return session >= 0 && session == getsid(0);
}

// A user's or a group's name, or its number when the database has none.
template <std::size_t N>
std::string_view NameOrNumber(const char* name, unsigned number, std::array<char, N>& text) {
  if (name != nullptr) {
    std::snprintf(text.data(), text.size(), "%s", name);
  } else {
    std::snprintf(text.data(), text.size(), "%u", number);
  }
  return text.data();
}

bool ProcessHasGroup(gid_t group) {
  if (getegid() == group) return true;
  std::array<gid_t, 256> groups{};
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

}  // namespace

std::string_view DescribeRefusedAccess(const RefusedAccess& access, std::span<char> text) {
  const int group = static_cast<int>(access.group.size());
  const char* name = access.group.data();
  constexpr unsigned kGroupReadWrite = S_IRGRP | S_IWGRP;
  int written = 0;
  if ((access.mode & kGroupReadWrite) != kGroupReadWrite) {
    written =
        std::snprintf(text.data(), text.size(),
                      "Permission denied: the device (owner %.*s, group %.*s, mode %04o) lets "
                      "no group read and write it",
                      static_cast<int>(access.owner.size()), access.owner.data(), group, name, access.mode & 07777);
  } else if (access.in_group) {
    written = std::snprintf(text.data(), text.size(), "Permission denied, although you are in the device's group %.*s",
                            group, name);
  } else if (access.listed_in_group) {
    written = std::snprintf(text.data(), text.size(),
                            "Permission denied: the device belongs to group %.*s, which %.*s joined "
                            "after logging in; log in again",
                            group, name, static_cast<int>(access.user.size()), access.user.data());
  } else {
    written = std::snprintf(text.data(), text.size(),
                            "Permission denied: the device belongs to group %.*s; add yourself to it "
                            "(sudo adduser %.*s %.*s) and log in again",
                            group, name, static_cast<int>(access.user.size()), access.user.data(), group, name);
  }
  if (written < 0 || text.empty()) return {};
  return {text.data(), std::min(static_cast<std::size_t>(written), text.size() - 1)};
}

DeviceIdentity IdentifyDevice(std::string_view path) {
  std::array<char, 4096> name{};
  if (path.size() >= name.size()) return {};
  path.copy(name.data(), path.size());
  struct stat status;
  if (stat(name.data(), &status) != 0) return {};
  if (S_ISCHR(status.st_mode)) return {true, status.st_rdev, 0};
  return {true, status.st_dev, status.st_ino};
}

DeviceLine::~DeviceLine() { Detach(); }

OpenResult DeviceLine::Open(std::string_view path) {
  if (path.size() >= path_.size()) return {false, "path too long"};
  path.copy(path_.data(), path.size());
  path_[path.size()] = '\0';
  const OpenResult result = OpenDevice();
  if (!result.ok && (open_errno_ == EACCES || open_errno_ == EPERM)) {
    return {false, PermissionReason(result.reason)};
  }
  return result;
}

std::string_view DeviceLine::PermissionReason(std::string_view plain) {
  struct stat device;
  if (stat(path_.data(), &device) != 0) return plain;  // a directory on the way is closed
  RefusedAccess access;
  access.mode = device.st_mode;
  access.in_group = ProcessHasGroup(device.st_gid);
  // Each lookup below may reuse the storage of the one before: names are copied at once.
  std::array<char, 64> user{};
  const passwd* me = getpwuid(getuid());
  access.user = NameOrNumber(me != nullptr ? me->pw_name : nullptr, getuid(), user);
  access.listed_in_group = me != nullptr && me->pw_gid == device.st_gid;
  std::array<char, 64> owner{};
  const passwd* owning_user = getpwuid(device.st_uid);
  access.owner = NameOrNumber(owning_user != nullptr ? owning_user->pw_name : nullptr, device.st_uid, owner);
  std::array<char, 64> group{};
  const struct group* owning = getgrgid(device.st_gid);
  access.group = NameOrNumber(owning != nullptr ? owning->gr_name : nullptr, device.st_gid, group);
  for (char** member = owning != nullptr ? owning->gr_mem : nullptr; member != nullptr && *member != nullptr;
       ++member) {
    if (access.user == *member) access.listed_in_group = true;
  }
  return DescribeRefusedAccess(access, reason_);
}

void DeviceLine::ApplySettings() {
  if (settings().baud == 0 || fd() < 0) return;
  last_error_ = tty_.SetLine(settings());
  if (last_error_ != TtyError::kNone) return;
  last_error_ = tty_.Apply(fd());
  // A device that cannot be set any more has gone.
  if (last_error_ == TtyError::kCannotSet || last_error_ == TtyError::kCannotRead) {
    Fail(clock().Now());
  }
}

bool DeviceLine::LinkIdentity::operator==(const LinkIdentity& other) const {
  return is_link == other.is_link && device == other.device && inode == other.inode &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

DeviceLine::LinkIdentity DeviceLine::IdentifyLink() const {
  struct stat link;
  if (lstat(path_.data(), &link) != 0 || !S_ISLNK(link.st_mode)) return {};
  // A link made again in the place of one removed may get its inode number,
  // never its change time as well.
  return {true, link.st_dev, link.st_ino, link.st_ctim};
}

bool DeviceLine::MayOpenAgain() const {
  if (!opened_pty_ && !LeadsToPseudoTerminal(path_.data())) return true;
  const LinkIdentity link = IdentifyLink();
  return link.is_link && !(link == opened_through_);
}

void DeviceLine::Reopen() {
  if (MayOpenAgain()) OpenDevice();
}

void DeviceLine::Release(int fd) {
  DisarmDeviceRescue(fd);
  tty_.Restore(fd);
  ioctl(fd, TIOCNXCL);
  close(fd);  // and with it the flock()
}

OpenResult DeviceLine::OpenDevice() {
  const LinkIdentity through = IdentifyLink();
  const int fd = open(path_.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  open_errno_ = fd < 0 ? errno : 0;
  // EBUSY: another program holds it with TIOCEXCL.
  if (fd < 0) return {false, errno == EBUSY ? kInUse : std::string_view(std::strerror(errno))};
  if (!isatty(fd)) {
    close(fd);
    return {false, TtyErrorText(TtyError::kNotATerminal)};
  }
  if (IsOwnTerminal(fd)) {
    close(fd);
    return {false, kOwnTerminal};
  }
  struct stat device;
  if (fstat(fd, &device) == 0 && IsSomeSessionsTerminal(device.st_rdev)) {
    close(fd);
    return {false, kOtherTerminal};
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const std::string_view reason = errno == EWOULDBLOCK ? kInUse : std::strerror(errno);
    close(fd);
    return {false, reason};
  }
  ioctl(fd, TIOCEXCL);

  TtyError error = tty_.Capture(fd);
  if (error != TtyError::kNone) return Refuse(fd, TtyErrorText(error));
  // A crash or SIGQUIT from here on still leaves the device as it was found.
  ArmDeviceRescue(fd, tty_.original());
  tty_.MakeRaw();
  // A rate the device cannot name leaves it at its own; last_error() says so.
  last_error_ = settings().baud == 0 ? TtyError::kNone : tty_.SetLine(settings());
  error = tty_.Apply(fd);
  if (error != TtyError::kNone) return Refuse(fd, TtyErrorText(error));
  // Bytes from before are not the board's answers to this run.
  tcflush(fd, TCIOFLUSH);
  if (!Attach(fd, Kind::kTerminal, false)) return {false, "too many serial endpoints"};
  opened_through_ = through;
  opened_pty_ = IsPseudoTerminal(fd);
  return {true, {}};
}

OpenResult DeviceLine::Refuse(int fd, std::string_view reason) {
  Release(fd);
  return {false, reason};
}

}  // namespace platform
