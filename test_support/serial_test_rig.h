// For the serial endpoint tests: a pseudo-terminal whose slave stands for a
// serial device, a loopback TCP listener standing for a network serial
// bridge, and waits that pump the wall clock with a generous patience.
// Nothing here measures speed.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/hardware/serial_line.h"
#include "platform/host/wall_clock.h"
#include "test_support/patient_read.h"

namespace platform::testing {

inline constexpr Nanos kPatience = 20 * kSecond;
inline constexpr int kPatienceMs = test_support::kPatienceMs;

// Lets the wall clock hand inputs to their owners until `done` or the patience runs out.
inline bool PumpUntil(WallClock& clock, const std::function<bool()>& done) {
  const Nanos give_up = clock.Now() + kPatience;
  while (!done()) {
    if (clock.Now() >= give_up) return false;
    clock.SleepUntil(std::min(give_up, clock.Now() + 100 * kMillisecond));
  }
  return true;
}

// Takes `count` bytes from the line as they arrive, pumping the clock between.
inline std::vector<uint8_t> TakeBytes(WallClock& clock, SerialLine& line, std::size_t count) {
  std::vector<uint8_t> bytes;
  PumpUntil(clock, [&] {
    while (bytes.size() < count && line.NextArrival() <= clock.Now()) {
      bytes.push_back(line.TakeArrival());
    }
    return bytes.size() == count;
  });
  return bytes;
}

// Reads `count` bytes from a descriptor, or fewer when the patience runs out.
inline std::vector<uint8_t> ReadBytes(int fd, std::size_t count) {
  return test_support::ReadBytesPatiently(fd, count);
}

// Whatever a descriptor holds right now.
inline std::vector<uint8_t> ReadWhatIsThere(int fd) {
  std::vector<uint8_t> bytes;
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 0) <= 0 || (wait.revents & POLLIN) == 0) return bytes;
    uint8_t buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
}

inline void WriteBytes(int fd, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A pseudo-terminal: the test holds the master, the line under test opens the slave.
class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    const char* name = ptsname(master_);
    if (name != nullptr) slave_path_ = name;
  }
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }
  // The far end goes away: the slave hangs up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

// A listening socket on 127.0.0.1, standing for a network serial bridge.
class LoopbackListener {
 public:
  // Port 0: any free port.
  explicit LoopbackListener(uint16_t port = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd_, 0);
    const int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd_, 4) == 0;
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() {
    CloseClient();
    if (fd_ >= 0) close(fd_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool ok() const { return ok_; }
  uint16_t port() const { return port_; }
  // Whether a connection waits to be accepted, looking for `wait_ms`.
  bool ConnectionWaiting(int wait_ms) const {
    pollfd wait{fd_, POLLIN, 0};
    return poll(&wait, 1, wait_ms) > 0;
  }
  // Accepts the next client, waiting with patience; its descriptor or -1.
  int Accept() {
    CloseClient();
    if (!ConnectionWaiting(kPatienceMs)) return -1;
    client_ = accept(fd_, nullptr, nullptr);
    return client_;
  }
  int client() const { return client_; }
  void CloseClient() {
    if (client_ >= 0) close(client_);
    client_ = -1;
  }

 private:
  int fd_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
  bool ok_ = false;
};

}  // namespace platform::testing
