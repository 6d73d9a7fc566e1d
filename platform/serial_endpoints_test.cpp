/*
 * Tests how a COM port's endpoint value is read and how the ports are opened together. The first
 * test runs a table of strings through ParseEndpoint and opens nothing. The others call
 * OpenSerialEndpoints through a fixture, with pseudo-terminals and a loopback listener, and check
 * which object ends up behind which port, or the exact error text and what a failure releases.
 */
#include "platform/serial_endpoints.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/serial_test_support.h"

namespace platform {
namespace {

using testing::LoopbackListener;
using testing::PtyPair;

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
  // The port limits are tested on both sides: 1 and 65535 pass, 0 and 65536 do not. 000080 is
  // refused although its value, 80, is in range. An IPv6 host needs its brackets, but they are not
  // part of the resulting host.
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
    // A refused row is judged by ok alone; its other columns are fillers.
    if (!c.ok || !choice.ok) continue;
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(c.kind == kDevice ? choice.path : choice.host, c.path_or_host);
    EXPECT_EQ(choice.port, c.port);
  }
}

// Keeps the clock and the endpoint storage alive for a whole test, since the returned lines point
// into that storage.
class OpenEndpoints : public ::testing::Test {
 protected:
  SerialEndpointsResult Open(std::array<std::string_view, kSerialEndpointCount> values) {
    return OpenSerialEndpoints(values, clock_, *endpoints_);
  }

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
  // Each container is indexed by port, not by order within its kind: the only device here is on
  // COM2, so it is devices[1].
  EXPECT_EQ(result.lines[0], &*endpoints_->boards[0]);
  EXPECT_EQ(result.lines[1], &*endpoints_->devices[1]);
  EXPECT_EQ(result.lines[2], &*endpoints_->bridges[2]);
  EXPECT_EQ(result.lines[3], &*endpoints_->boards[3]);
  EXPECT_NE(&endpoints_->boards[0]->board(), &endpoints_->boards[3]->board());
  EXPECT_TRUE(endpoints_->devices[1]->up());
  EXPECT_GE(bridge.Accept(), 0);
}

TEST_F(OpenEndpoints, AValueThatCannotBeHadIsOneLineNamingTheOption) {
  PtyPair held;
  const int holder = open(held.slave_path().c_str(), O_RDWR | O_NOCTTY);
  // An flock lock belongs to the open file description, so it also conflicts with a second open in
  // the same process and can play the other program. It holds until the descriptor is closed after
  // the loop.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  PtyPair free_port;
  const std::string pty = free_port.slave_path();
  struct Case {
    std::array<std::string_view, kSerialEndpointCount> values;
    std::string error;
  };
  // The option's number is the array index plus one: the value at index 2 is reported as --com3.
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
  };
  for (const Case& c : cases) {
    const SerialEndpointsResult result = Open(c.values);
    EXPECT_FALSE(result.ok) << c.error;
    EXPECT_EQ(result.Error(), c.error);
    // Nothing stays open: the device that did open is free again.
    DeviceLine probe(clock_);
    // The probe goes out of scope with the iteration, before the next row names the same device.
    EXPECT_TRUE(probe.Open(pty).ok) << c.error;
  }
  close(holder);
}

}  // namespace
}  // namespace platform
