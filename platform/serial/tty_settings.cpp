#include "platform/serial/tty_settings.h"

#include <unistd.h>

namespace platform {
namespace {

struct BaudRow {
  uint32_t baud;
  speed_t speed;
};

// Every rate 115200 / divisor gives that the device interface can name.
constexpr std::array<BaudRow, 17> kBaudRates{{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

constexpr std::array<tcflag_t, 4> kCharacterSizes = {CS5, CS6, CS7, CS8};

#ifdef CMSPAR
constexpr tcflag_t kStickParity = CMSPAR;
#else
constexpr tcflag_t kStickParity = 0;
#endif

// The parity bits of c_cflag for each Parity, in the enum's order; stick
// parity needs the device interface's CMSPAR.
struct ParityRow {
  tcflag_t flags;
  bool needs_stick;
};
constexpr std::array<ParityRow, 5> kParityFlags{{
    {0, false},                                     // none
    {PARENB | PARODD, false},                       // odd
    {PARENB, false},                                // even
    {PARENB | PARODD | kStickParity, true},         // mark: the bit always 1
    {PARENB | kStickParity, true},                  // space: the bit always 0
}};

constexpr tcflag_t kFrameFlags = CSIZE | CSTOPB | PARENB | PARODD | kStickParity;

// What must read back as asked. A pseudo-terminal has no frame and keeps 8
// bits without parity whatever it is told, so the size and parity are not
// compared.
constexpr tcflag_t kCheckedControl = CSTOPB | CLOCAL | CREAD
#ifdef CRTSCTS
                                     | CRTSCTS
#endif
    ;
constexpr tcflag_t kCheckedInput = IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP;
constexpr tcflag_t kCheckedOutput = OPOST;
constexpr tcflag_t kCheckedLocal = ICANON | ECHO | ISIG | IEXTEN;

bool TookTheSettings(const termios& asked, const termios& got) {
  return cfgetospeed(&asked) == cfgetospeed(&got) && cfgetispeed(&asked) == cfgetispeed(&got) &&
         (asked.c_cflag & kCheckedControl) == (got.c_cflag & kCheckedControl) &&
         (asked.c_iflag & kCheckedInput) == (got.c_iflag & kCheckedInput) &&
         (asked.c_oflag & kCheckedOutput) == (got.c_oflag & kCheckedOutput) &&
         (asked.c_lflag & kCheckedLocal) == (got.c_lflag & kCheckedLocal);
}

}  // namespace

bool BaudToSpeed(uint32_t baud, speed_t& speed) {
  for (const BaudRow& row : kBaudRates) {
    if (row.baud == baud) {
      speed = row.speed;
      return true;
    }
  }
  return false;
}

TtyError TtySettings::Capture(int fd) {
  if (!isatty(fd)) return TtyError::kNotATerminal;
  if (tcgetattr(fd, &original_) != 0) return TtyError::kCannotRead;
  current_ = original_;
  next_ = original_;
  captured_ = true;
  return TtyError::kNone;
}

void TtySettings::MakeRaw() {
  cfmakeraw(&next_);
  next_.c_cflag |= CLOCAL | CREAD;
#ifdef CRTSCTS
  next_.c_cflag &= ~CRTSCTS;
#endif
  next_.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  next_.c_cc[VMIN] = 0;
  next_.c_cc[VTIME] = 0;
}

TtyError TtySettings::SetLine(const LineSettings& line) {
  speed_t speed{};
  if (!BaudToSpeed(line.baud, speed)) return TtyError::kBaudUnsupported;
  if (line.data_bits < 5 || line.data_bits > 8 || line.stop_bits < 1 || line.stop_bits > 2) {
    return TtyError::kFrameUnsupported;
  }
  const ParityRow& parity = kParityFlags[static_cast<std::size_t>(line.parity)];
  if (parity.needs_stick && kStickParity == 0) return TtyError::kFrameUnsupported;

  cfsetospeed(&next_, speed);
  cfsetispeed(&next_, speed);
  next_.c_cflag &= ~kFrameFlags;
  next_.c_cflag |= kCharacterSizes[line.data_bits - 5u] | parity.flags;
  if (line.stop_bits == 2) next_.c_cflag |= CSTOPB;
  return TtyError::kNone;
}

TtyError TtySettings::Apply(int fd) {
  if (tcsetattr(fd, TCSANOW, &next_) != 0) return TtyError::kCannotSet;
  // tcsetattr() succeeds when any part was taken: read back what really was.
  if (tcgetattr(fd, &current_) != 0) return TtyError::kCannotRead;
  return TookTheSettings(next_, current_) ? TtyError::kNone : TtyError::kNotTaken;
}

TtyError TtySettings::Restore(int fd) {
  if (!captured_) return TtyError::kNone;
  captured_ = false;
  next_ = original_;
  if (tcsetattr(fd, TCSANOW, &original_) != 0) return TtyError::kCannotSet;
  current_ = original_;
  return TtyError::kNone;
}

}  // namespace platform
