// A far end on a pseudo-terminal that answers every status poll at once, with
// no line time at all: quiv against it must still poll no faster than its
// line carries the bytes.
//
// Usage: quiv-instant-board   (prints "quiv-instant-board: serving on PATH";
// SIGUSR1 prints "(N status polls)" to stderr; SIGTERM ends it)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_report = 0;

}  // namespace

int main() {
  signal(SIGTERM, [](int) { g_stop = 1; });
  signal(SIGINT, [](int) { g_stop = 1; });
  signal(SIGUSR1, [](int) { g_report = 1; });
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  termios mode{};
  tcgetattr(master, &mode);
  cfmakeraw(&mode);
  tcsetattr(master, TCSANOW, &mode);
  std::printf("quiv-instant-board: serving on %s\n", ptsname(master));
  std::fflush(stdout);

  unsigned long polls = 0;
  bool after_poll_command = false;
  while (g_stop == 0) {
    if (g_report != 0) {
      g_report = 0;
      std::fprintf(stderr, "quiv-instant-board: (%lu status polls)\n", polls);
    }
    pollfd wait{master, POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    if ((wait.revents & POLLHUP) != 0) {
      usleep(10'000);  // no far end yet
      continue;
    }
    unsigned char bytes[256];
    const ssize_t got = read(master, bytes, sizeof bytes);
    for (ssize_t i = 0; i < got; ++i) {
      if (after_poll_command && bytes[i] == 0x0D) {
        const unsigned char status = 0x00;
        if (write(master, &status, 1) == 1) ++polls;
      }
      after_poll_command = bytes[i] == ';';
    }
  }
  std::fprintf(stderr, "quiv-instant-board: (%lu status polls)\n", polls);
  return 0;
}
