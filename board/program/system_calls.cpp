/*
 * Wraps the host's clock, error exit and descriptor flags, with times held as integer nanoseconds.
 */
#include "board/program/system_calls.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace board_program {

board::Nanos MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return board::Nanos{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

timespec ToTimespec(board::Nanos span) {
  // A wake time already past gives a negative span, which ppoll() would refuse with EINVAL; 0
  // makes it return at once.
  span = std::max<board::Nanos>(span, 0);
  return {static_cast<time_t>(span / 1'000'000'000), static_cast<long>(span % 1'000'000'000)};
}

void Fail(const char* what) {
  std::fprintf(stderr, "quiv-board: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace board_program
