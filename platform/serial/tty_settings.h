// The termios of a serial device behind a COM port: the settings as they were
// found, as they are, and as they will be. Changes are collected in the next
// settings and applied in one step; what the device really took is read back;
// the settings as found are put back when the port is let go.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/hardware/serial_line.h"

namespace platform {

enum class TtyError : uint8_t {
  kNone,
  kNotATerminal,
  kCannotRead,
  kCannotSet,
  kNotTaken,
  kBaudUnsupported,
  kFrameUnsupported,  // the last: kTtyErrorCount counts up to it
};
inline constexpr std::size_t kTtyErrorCount = static_cast<std::size_t>(TtyError::kFrameUnsupported) + 1;

inline constexpr std::array<std::string_view, kTtyErrorCount> kTtyErrorTexts = {
    "",
    "not a terminal device",
    "cannot read its line settings",
    "refuses the line settings",
    "did not take the line settings",
    "baud rate not supported",
    "frame not supported",
};

// One text per error: a missing one would read as the empty text of kNone.
static_assert([] {
  for (std::size_t i = 1; i < kTtyErrorCount; ++i) {
    if (kTtyErrorTexts[i].empty()) return false;
  }
  return true;
}());

constexpr std::string_view TtyErrorText(TtyError error) {
  return kTtyErrorTexts[static_cast<std::size_t>(error)];
}

// The speed_t of a baud rate the UART can be programmed for; false when the
// device interface has none.
bool BaudToSpeed(uint32_t baud, speed_t& speed);

class TtySettings {
 public:
  // Reads the device's settings as they were; all three start from them.
  TtyError Capture(int fd);
  bool captured() const { return captured_; }

  // Next: bytes as they are in both directions, the receiver on, the modem
  // lines ignored, no hardware or software flow control, and reads that
  // return at once with what is there.
  void MakeRaw();
  // Next: the UART's rate and frame. Nothing changes when either is unsupported.
  TtyError SetLine(const LineSettings& line);
  // Next becomes the device's settings in one step; current is read back.
  TtyError Apply(int fd);
  // Puts the settings as found back; nothing to do when none were captured.
  TtyError Restore(int fd);

  const termios& original() const { return original_; }
  const termios& current() const { return current_; }
  const termios& next() const { return next_; }

 private:
  termios original_{};
  termios current_{};
  termios next_{};
  bool captured_ = false;
};

}  // namespace platform
