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
#include <sys/wait.h>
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

// A pty that a session of its own has for its controlling terminal, as a
// shell in a terminal window has its: a child process, the session's leader,
// opens it and holds it until End() or the end of the test.
class SessionOnPty {
 public:
  explicit SessionOnPty(const PtyPair& pty) {
    int ready[2];
    int hold[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(hold), 0);
    child_ = fork();
    EXPECT_GE(child_, 0);
    if (child_ == 0) {
      // Only the two pipes stay open: the child holds no other descriptor of the test's.
      if (dup2(ready[1], STDOUT_FILENO) < 0 || dup2(hold[0], STDIN_FILENO) < 0) _exit(1);
      close_range(3, ~0u, 0);
      // The first terminal a session's leader opens without O_NOCTTY becomes its own.
      if (setsid() < 0 || open(pty.slave_path().c_str(), O_RDWR) < 0) _exit(1);
      if (write(STDOUT_FILENO, "r", 1) != 1) _exit(1);
      char ignored;
      while (read(STDIN_FILENO, &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    hold_ = hold[1];
    char answer = 0;
    started_ = read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    EXPECT_TRUE(started_) << "the session did not take its terminal";
  }
  ~SessionOnPty() { End(); }
  SessionOnPty(const SessionOnPty&) = delete;
  SessionOnPty& operator=(const SessionOnPty&) = delete;

  // The session ends: its terminal is nobody's any more.
  void End() {
    if (child_ <= 0) return;
    close(hold_);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int hold_ = -1;
  bool started_ = false;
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
