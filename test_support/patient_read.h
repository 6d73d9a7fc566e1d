// Reading from a descriptor in an end-to-end test: a generous patience, and
// nothing here measures speed.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace test_support {

inline constexpr int kPatienceMs = 20'000;

// Reads `count` bytes from a descriptor, or fewer when the far end closes or
// the patience runs out.
inline std::vector<uint8_t> ReadBytesPatiently(int fd, std::size_t count) {
  std::vector<uint8_t> bytes;
  int waited_ms = 0;
  while (bytes.size() < count && waited_ms < kPatienceMs) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) {
      waited_ms += 100;
      continue;
    }
    uint8_t buffer[4096];
    const std::size_t want = std::min(sizeof buffer, count - bytes.size());
    const ssize_t got = read(fd, buffer, want);
    if (got <= 0) {
      if (got < 0 && errno == EAGAIN) continue;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

}  // namespace test_support
