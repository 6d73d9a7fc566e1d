#include "platform/serial/device_line.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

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

}  // namespace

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
  return OpenDevice();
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
