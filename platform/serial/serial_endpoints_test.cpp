/*
 * Checks how endpoint values are parsed, opened and refused, using real pseudo-terminals and a
 * loopback listener in place of hardware. The parsing test is a plain table, while the opening
 * tests go through a fixture that owns the clock and the endpoints and compare exact error texts.
 * After each refused set of values a probe line opens the same pty, which shows that nothing was
 * left holding it. The last test forks, because it needs a process with a controlling terminal of
 * its own.
 */
#include "platform/serial/serial_endpoints.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "test_support/serial_test_rig.h"

namespace platform {
namespace {

using testing::LoopbackListener;
using testing::PtyPair;

// The refused rows sit just past a limit or one character away from an accepted form: 65535 passes
// and 65536 does not, and tcp:::1:80 fails where tcp:[::1]:2000 passes.
TEST(ParseEndpoint, ReadsEachKindAndRefusesTheRest) {
  struct Case {
    std::string_view value;
    bool ok;
    EndpointKind kind;
    std::string_view path_or_host;
    uint16_t port;
  };
  constexpr auto kSim = EndpointKind::kSimulatedBoard;
  constexpr auto kDevice = EndpointKind::kDevice;
  constexpr auto kTcp = EndpointKind::kTcpBridge;
  const Case cases[] = {
      {"", true, kSim, "", 0},
      {"sim", true, kSim, "", 0},
      {"/dev/ttyUSB0", true, kDevice, "/dev/ttyUSB0", 0},
      {"/dev/pts/3", true, kDevice, "/dev/pts/3", 0},
      {"tcp:board.local:4000", true, kTcp, "board.local", 4000},
      {"tcp:192.168.1.20:23", true, kTcp, "192.168.1.20", 23},
      {"tcp:[::1]:2000", true, kTcp, "::1", 2000},
      {"tcp:h:1", true, kTcp, "h", 1},
      {"tcp:h:65535", true, kTcp, "h", 65535},
      {"tcp:host", false, kSim, "", 0},
      {"tcp::80", false, kSim, "", 0},
      {"tcp:h:0", false, kSim, "", 0},
      {"tcp:h:65536", false, kSim, "", 0},
      {"tcp:h:", false, kSim, "", 0},
      {"tcp:h:8o", false, kSim, "", 0},
      {"tcp:h:+80", false, kSim, "", 0},
      {"tcp:h:-1", false, kSim, "", 0},
      {"tcp:h:000080", false, kSim, "", 0},
      {"tcp:::1:80", false, kSim, "", 0},
      {"tcp:[::1:80", false, kSim, "", 0},
      {"tcp:[]:80", false, kSim, "", 0},
      {"tcp:", false, kSim, "", 0},
      {"TCP:h:80", false, kSim, "", 0},
      {"COM1", false, kSim, "", 0},
      {"SIM", false, kSim, "", 0},
      {"dev/ttyS0", false, kSim, "", 0},
      {" sim", false, kSim, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const EndpointChoice choice = ParseEndpoint(c.value);
    EXPECT_EQ(choice.ok, c.ok);
    // A refused value has no kind, host or port worth comparing, so the kSim in those rows is only
    // a filler.
    if (!c.ok || !choice.ok) continue;
    EXPECT_EQ(choice.kind, c.kind);
    // For the simulated board this compares the host, which must have stayed empty.
    EXPECT_EQ(c.kind == kDevice ? choice.path : choice.host, c.path_or_host);
    EXPECT_EQ(choice.port, c.port);
  }
}

class OpenEndpoints : public ::testing::Test {
 protected:
  // A shorter list leaves the remaining values empty, and an empty value means the simulated
  // board.
  SerialEndpointsResult Open(std::array<std::string_view, kSerialEndpointCount> values) {
    return OpenSerialEndpoints(values, clock_, *endpoints_);
  }

  // Declared before the endpoints so that it is destroyed after them: the lines opened on this
  // clock refer to it.
  WallClock clock_;
  std::unique_ptr<SerialEndpoints> endpoints_ = std::make_unique<SerialEndpoints>();
};

TEST_F(OpenEndpoints, EachPortGetsTheEndpointItsValueNames) {
  PtyPair pty;
  LoopbackListener bridge;
  ASSERT_TRUE(bridge.ok());
  const std::string tcp = "tcp:127.0.0.1:" + std::to_string(bridge.port());
  const SerialEndpointsResult result = Open({"", pty.slave_path(), tcp, "sim"});
  ASSERT_TRUE(result.ok) << result.Error();
  EXPECT_EQ(result.lines[0], &*endpoints_->boards[0]);
  EXPECT_EQ(result.lines[1], &*endpoints_->devices[1]);
  EXPECT_EQ(result.lines[2], &*endpoints_->bridges[2]);
  EXPECT_EQ(result.lines[3], &*endpoints_->boards[3]);
  // Two ports on the simulated board must not share one board.
  EXPECT_NE(&endpoints_->boards[0]->board(), &endpoints_->boards[3]->board());
  EXPECT_TRUE(endpoints_->devices[1]->up());
  // The listener sees a real connection, so the bridge did more than parse its address.
  EXPECT_GE(bridge.Accept(), 0);
}

TEST_F(OpenEndpoints, AValueThatCannotBeHadIsOneLineNamingTheOption) {
  PtyPair held;
  // flock belongs to the open file description, so this lock shuts out a second open even from the
  // same process. It stands in for another program using the device.
  const int holder = open(held.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  PtyPair free_port;
  const std::string pty = free_port.slave_path();
  // The same pty by another name.
  const std::string alias = std::filesystem::temp_directory_path() / ("quiv-alias-" + std::to_string(getpid()));
  // The process id in the name keeps test runs at the same time from colliding. Only a comparison
  // of device identity can tell that this path and pty are one device.
  ASSERT_EQ(symlink(pty.c_str(), alias.c_str()), 0);
  struct Case {
    std::array<std::string_view, kSerialEndpointCount> values;
    std::string error;
  };
  const Case cases[] = {
      {{"tcp:host"}, "quiv: --com1=tcp:host: expected sim, a device path or tcp:HOST:PORT"},
      {{"sim", "sim", "tcp:h:0"}, "quiv: --com3=tcp:h:0: expected sim, a device path or tcp:HOST:PORT"},
      {{"", "", "", "COM1"}, "quiv: --com4=COM1: expected sim, a device path or tcp:HOST:PORT"},
      // The values are all read before any device is opened.
      {{pty, "tcp::80"}, "quiv: --com2=tcp::80: expected sim, a device path or tcp:HOST:PORT"},
      {{"sim", "/nonexistent/ttyUSB0"}, "quiv: --com2=/nonexistent/ttyUSB0: No such file or directory"},
      {{"/dev/null"}, "quiv: --com1=/dev/null: not a terminal device"},
      {{pty, held.slave_path()}, "quiv: --com2=" + held.slave_path() + ": in use by another program"},
      {{pty, "sim", pty}, "quiv: --com3=" + pty + ": already behind --com1"},
      {{"sim", pty, "", alias}, "quiv: --com4=" + alias + ": already behind --com2"},
  };
  // The cases share one set of endpoints, so each also starts from what the failure before it left
  // behind. The probe closes at the end of its round, which frees pty for the next case.
  for (const Case& c : cases) {
    const SerialEndpointsResult result = Open(c.values);
    EXPECT_FALSE(result.ok) << c.error;
    EXPECT_EQ(result.Error(), c.error);
    // Nothing stays open: the device that did open is free again.
    DeviceLine probe(clock_);
    EXPECT_TRUE(probe.Open(pty).ok) << c.error;
  }
  close(holder);
  unlink(alias.c_str());
}

// quiv's own terminal, by any name, is never taken for the board's line: in
// a child process of its own whose controlling terminal and standard input are
// a pty, each way of naming that pty is refused.
TEST(DeviceLine, RefusesTheTerminalQuivRunsOn) {
  PtyPair own;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it does not run on into the parent's remaining tests or
  // exit handlers.
  if (child == 0) {
    // Its controlling terminal: opened without O_NOCTTY in a new session.
    if (setsid() < 0) _exit(10);
    const int terminal = open(own.slave_path().c_str(), O_RDWR);
    if (terminal < 0 || dup2(terminal, STDIN_FILENO) < 0) _exit(11);
    WallClock clock;
    // The count becomes the exit status. It can reach 3 at most, which keeps it apart from the
    // setup codes 10 and 11.
    int failures = 0;
    for (const std::string& path : {std::string("/dev/tty"), own.slave_path()}) {
      DeviceLine line(clock);
      const OpenResult opened = line.Open(path);
      if (opened.ok || opened.reason != DeviceLine::kOwnTerminal) ++failures;
    }
    // The counter-check: a pty that is not the child's own terminal must still open, or refusing
    // everything would pass.
    PtyPair other;
    DeviceLine line(clock);
    if (!line.Open(other.slave_path()).ok) ++failures;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10-11: the child could not set up its terminal";
}

}  // namespace
}  // namespace platform
