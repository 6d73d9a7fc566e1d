// The least a status poll can cost the PC on a serial device, to set quiv's
// CPU against: write the poll's two bytes, sleep until the reply can be there,
// read it, at a given rate. Nothing else: no screen, no keyboard, no PC model.
//
// Usage: quiv-bare-poll-loop DEVICE POLLS_PER_SECOND SECONDS
// Prints the polls made and the replies read.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr long kNanosPerSecond = 1'000'000'000;
constexpr int kReplyPatienceMs = 200;

timespec Add(timespec time, long nanos) {
  time.tv_nsec += nanos;
  while (time.tv_nsec >= kNanosPerSecond) {
    time.tv_nsec -= kNanosPerSecond;
    ++time.tv_sec;
  }
  return time;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Raw, 9600 baud, 8 data bits, no parity, 2 stop bits, no flow control.
bool SetLine(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return false;
  cfmakeraw(&mode);
  mode.c_cflag |= CSTOPB | CLOCAL | CREAD;
  mode.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, B9600);
  cfsetospeed(&mode, B9600);
  return tcsetattr(fd, TCSANOW, &mode) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quiv-bare-poll-loop DEVICE POLLS_PER_SECOND SECONDS\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || !SetLine(fd)) {
    std::perror(argv[1]);
    return 2;
  }
  const double rate = std::atof(argv[2]);
  const double seconds = std::atof(argv[3]);
  if (rate <= 0 || seconds <= 0) return 2;
  const auto period = static_cast<long>(kNanosPerSecond / rate);
  tcflush(fd, TCIOFLUSH);

  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const timespec end = Add(next, static_cast<long>(seconds * kNanosPerSecond));
  long polls = 0;
  long replies = 0;
  const unsigned char frame[2] = {';', 0x0D};
  while (Before(next, end)) {
    if (write(fd, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) break;
    ++polls;
    next = Add(next, period);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    unsigned char reply[16];
    ssize_t got = read(fd, reply, sizeof reply);
    if (got <= 0) {
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, kReplyPatienceMs) > 0) got = read(fd, reply, sizeof reply);
    }
    if (got > 0) replies += got;
  }
  std::printf("%ld polls, %ld replies\n", polls, replies);
  close(fd);
  return 0;
}
