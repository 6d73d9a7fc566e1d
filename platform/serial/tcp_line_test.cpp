#include "platform/serial/tcp_line.h"

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "test_support/serial_test_rig.h"

namespace platform {
namespace {

using testing::LoopbackListener;
using testing::PumpUntil;
using testing::ReadBytes;
using testing::ReadWhatIsThere;
using testing::TakeBytes;
using testing::WriteBytes;

// Sends bytes until the connection under way has taken them: bytes sent while
// connecting wait, and the first byte after the connection is made takes them along.
std::vector<uint8_t> SendAndRead(TcpLine& line, WallClock& clock, int peer,
                                 const std::vector<uint8_t>& bytes) {
  for (const uint8_t byte : bytes) line.Send(byte, clock.Now());
  return ReadBytes(peer, bytes.size());
}

TEST(TcpLine, CarriesBytesBothWaysAsTheyAreWithoutTelnetNegotiation) {
  LoopbackListener bridge;
  ASSERT_TRUE(bridge.ok());
  WallClock clock;
  TcpLine line(clock);
  ASSERT_TRUE(line.Open("127.0.0.1", bridge.port()).ok);
  const int peer = bridge.Accept();
  ASSERT_GE(peer, 0);
  // The connection may still be finishing as the first byte goes: it waits.
  ASSERT_TRUE(PumpUntil(clock, [&] {
    line.Send(';', clock.Now());
    return line.bytes_waiting_to_send() == 0;
  }));
  const std::vector<uint8_t> first = ReadWhatIsThere(peer);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, std::vector<uint8_t>(first.size(), ';'));

  // Telnet's IAC DO ECHO and a CR NUL would each be eaten by a telnet client.
  const std::vector<uint8_t> to_bridge = {0xFF, 0xFD, 0x01, 0x0D, 0x00, 0x0A};
  EXPECT_EQ(SendAndRead(line, clock, peer, to_bridge), to_bridge);
  const std::vector<uint8_t> from_bridge = {0xFF, 0xFB, 0x01, 0x5A, 0x0D, 0x00};
  WriteBytes(peer, from_bridge);
  EXPECT_EQ(TakeBytes(clock, line, from_bridge.size()), from_bridge);
}

TEST(TcpLine, ABridgeThatRefusesIsSilenceAndIsTriedAgainAboutOnceASecond) {
  uint16_t port = 0;
  {
    LoopbackListener taken;  // a port that was free a moment ago, and is closed now
    port = taken.port();
  }
  WallClock clock;
  TcpLine line(clock);
  const Nanos start = clock.Now();
  ASSERT_TRUE(line.Open("127.0.0.1", port).ok);
  ASSERT_TRUE(PumpUntil(clock, [&] { return !line.up(); }));
  line.Send('a', clock.Now());  // lost

  LoopbackListener bridge(port);
  ASSERT_TRUE(bridge.ok());
  line.Send('b', start + StreamLine::kRetryInterval / 2);  // too soon to try again: lost
  EXPECT_FALSE(bridge.ConnectionWaiting(0));
  line.Send('c', clock.Now() + 2 * StreamLine::kRetryInterval);
  const int peer = bridge.Accept();
  ASSERT_GE(peer, 0);
  // 'c' went while the connection was being made; 'd' takes it along.
  line.Send('d', clock.Now());
  EXPECT_EQ(ReadBytes(peer, 2), (std::vector<uint8_t>{'c', 'd'}));
}

// At start-up, a bridge that is not there is said at once; one that is is not.
TEST(TcpLine, AwaitingTheConnectionTellsABridgeThatRefusesFromOneThatAnswers) {
  uint16_t closed_port = 0;
  {
    LoopbackListener taken;
    closed_port = taken.port();
  }
  WallClock clock;
  TcpLine refused(clock);
  ASSERT_TRUE(refused.Open("127.0.0.1", closed_port).ok);
  EXPECT_EQ(refused.AwaitConnection(5 * kSecond), std::string_view(std::strerror(ECONNREFUSED)));
  EXPECT_FALSE(refused.up()) << "silence, tried again later";

  LoopbackListener bridge;
  ASSERT_TRUE(bridge.ok());
  TcpLine answered(clock);
  ASSERT_TRUE(answered.Open("127.0.0.1", bridge.port()).ok);
  EXPECT_EQ(answered.AwaitConnection(5 * kSecond), "");
  EXPECT_TRUE(answered.up());
  const int peer = bridge.Accept();
  ASSERT_GE(peer, 0);
  answered.Send('a', clock.Now());
  EXPECT_EQ(ReadBytes(peer, 1), (std::vector<uint8_t>{'a'}));
}

TEST(TcpLine, AHostNameLeadsToTheAddressWhereTheBridgeListens) {
  LoopbackListener bridge;
  ASSERT_TRUE(bridge.ok());
  WallClock clock;
  TcpLine line(clock);
  ASSERT_TRUE(line.Open("localhost", bridge.port()).ok);
  // localhost may name ::1 first, where nobody listens: the next address follows.
  ASSERT_TRUE(PumpUntil(clock, [&] {
    line.Send('x', clock.Now());
    return bridge.ConnectionWaiting(0);
  }));
  const int peer = bridge.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PumpUntil(clock, [&] {
    line.Send('x', clock.Now());
    return line.bytes_waiting_to_send() == 0;
  }));
  EXPECT_FALSE(ReadWhatIsThere(peer).empty());
}

TEST(TcpLine, ADroppedConnectionIsSilenceAndIsMadeAgain) {
  LoopbackListener bridge;
  ASSERT_TRUE(bridge.ok());
  WallClock clock;
  TcpLine line(clock);
  ASSERT_TRUE(line.Open("127.0.0.1", bridge.port()).ok);
  int peer = bridge.Accept();
  ASSERT_GE(peer, 0);

  const Nanos before = clock.Now();
  bridge.CloseClient();
  ASSERT_TRUE(PumpUntil(clock, [&] { return !line.up(); }));
  line.Send('y', before + StreamLine::kRetryInterval / 2);
  EXPECT_FALSE(line.up());
  EXPECT_FALSE(bridge.ConnectionWaiting(0));

  const Nanos later = clock.Now() + 2 * StreamLine::kRetryInterval;
  Nanos now = later;
  ASSERT_TRUE(PumpUntil(clock, [&] {
    line.Send('z', now += kMillisecond);
    return bridge.ConnectionWaiting(0);
  }));
  peer = bridge.Accept();
  ASSERT_GE(peer, 0);
  WriteBytes(peer, {0x42});
  EXPECT_EQ(TakeBytes(clock, line, 1), std::vector<uint8_t>{0x42});
}

}  // namespace
}  // namespace platform
