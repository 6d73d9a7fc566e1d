// A serial device behind a COM port: a tty (a USB-serial adapter, a PC's own
// port) or a pty. The device runs raw at the rate and frame the UART was
// programmed with, without flow control, and is held exclusively: by
// TIOCEXCL against other openers and by flock() against programs that lock
// their ports. Its settings as found are put back when it is let go.
//
// A device that fails or vanishes (an unplugged adapter, a pty whose far end
// closed) reads as silence and is opened again once it can be. A serial
// device keeps its name across a replug and is opened again by its path. A
// pseudo-terminal's number goes to the next one opened anywhere (a terminal
// window) as soon as it has gone, so a pty is opened again only through a
// symbolic link made again since (quiv-board --link makes a new one at each
// start), never by its own name or through a link left behind. The terminal of
// any session is refused, at the first open and at every one after.
#pragma once

#include <sys/types.h>
#include <time.h>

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
  // Some session's controlling terminal (a shell's window): the board's line
  // would take its keys and write into it.
  static constexpr std::string_view kOtherTerminal = "is another program's terminal";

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
  // Whether the path may be followed again after the device went away.
  bool MayOpenAgain() const;
  OpenResult Refuse(int fd, std::string_view reason);

  // The symbolic link the path itself is, as a later one is told from it.
  struct LinkIdentity {
    bool is_link = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const LinkIdentity& other) const;
  };
  LinkIdentity IdentifyLink() const;

  std::array<char, 4096> path_{};
  // What the last successful open went through and found.
  LinkIdentity opened_through_;
  bool opened_pty_ = false;
  TtySettings tty_;
  TtyError last_error_ = TtyError::kNone;
};

}  // namespace platform
