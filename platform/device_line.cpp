#include "platform/device_line.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace platform {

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

void DeviceLine::Reopen() { OpenDevice(); }

void DeviceLine::Release(int fd) {
  tty_.Restore(fd);
  ioctl(fd, TIOCNXCL);
  close(fd);  // and with it the flock()
}

OpenResult DeviceLine::OpenDevice() {
  const int fd = open(path_.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // EBUSY: another program holds it with TIOCEXCL.
  if (fd < 0) return {false, errno == EBUSY ? kInUse : std::string_view(std::strerror(errno))};
  if (!isatty(fd)) {
    close(fd);
    return {false, TtyErrorText(TtyError::kNotATerminal)};
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const std::string_view reason = errno == EWOULDBLOCK ? kInUse : std::strerror(errno);
    close(fd);
    return {false, reason};
  }
  ioctl(fd, TIOCEXCL);

  TtyError error = tty_.Capture(fd);
  if (error != TtyError::kNone) return Refuse(fd, TtyErrorText(error));
  tty_.MakeRaw();
  // A rate the device cannot name leaves it at its own; last_error() says so.
  last_error_ = settings().baud == 0 ? TtyError::kNone : tty_.SetLine(settings());
  error = tty_.Apply(fd);
  if (error != TtyError::kNone) return Refuse(fd, TtyErrorText(error));
  // Bytes from before are not the board's answers to this run.
  tcflush(fd, TCIOFLUSH);
  if (!Attach(fd, Kind::kTerminal, false)) return {false, "too many serial endpoints"};
  return {true, {}};
}

OpenResult DeviceLine::Refuse(int fd, std::string_view reason) {
  Release(fd);
  return {false, reason};
}

}  // namespace platform
