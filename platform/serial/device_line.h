// A serial device behind a COM port: a tty (a USB-serial adapter, a PC's own
// port) or a pty. The device runs raw at the rate and frame the UART was
// programmed with, without flow control, and is held exclusively: by
// TIOCEXCL against other openers and by flock() against programs that lock
// their ports. Its settings as found are put back when it is let go.
//
// A device that fails or vanishes (an unplugged adapter, a pty whose far end
// closed) reads as silence and is opened again, by its path, once it can be.
#pragma once

#include <sys/types.h>

#include <array>
#include <string_view>

#include "platform/hardware/serial_line.h"
#include "platform/serial/stream_line.h"
#include "platform/serial/tty_settings.h"
#include "platform/host/wall_clock.h"

namespace platform {

// Which device a path names, whatever the path to it: a character device (a
// tty, a pty) by its device number, any other file by its inode.
struct DeviceIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const DeviceIdentity&) const = default;
};
DeviceIdentity IdentifyDevice(std::string_view path);

class DeviceLine final : public StreamLine {
 public:
  static constexpr std::string_view kInUse = "in use by another program";
  // The terminal quiv itself runs on (by its device, /dev/tty included):
  // poll bytes would land on the screen and the keys go to the board.
  static constexpr std::string_view kOwnTerminal = "is quiv's own terminal";

  explicit DeviceLine(WallClock& clock) : StreamLine(clock) {}
  ~DeviceLine();

  // Opens the device at start-up, before the program runs, so that a port
  // that cannot be had is reported while the terminal is still the shell's.
  OpenResult Open(std::string_view path);

  // Why the last change of settings did not take, if it did not.
  TtyError last_error() const { return last_error_; }
  const TtySettings& tty() const { return tty_; }

 private:
  // The UART's rate and frame become the device's. Before a divisor is
  // latched (baud 0) the device is left at its rate.
  void ApplySettings() override;
  void Reopen() override;
  void Release(int fd) override;
  OpenResult OpenDevice();
  OpenResult Refuse(int fd, std::string_view reason);

  std::array<char, 4096> path_{};
  TtySettings tty_;
  TtyError last_error_ = TtyError::kNone;
};

}  // namespace platform
