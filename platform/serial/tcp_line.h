// A network serial bridge behind a COM port (tcp:HOST:PORT): a TCP connection
// whose bytes are the line's bytes as they are, with no telnet or RFC 2217
// negotiation. The bridge's own serial port is set up on the bridge; the
// UART's settings do not travel.
//
// The host is resolved once, at start-up. A bridge that refuses or drops the
// connection reads as silence, and it is tried again about once a second
// (each of the host's addresses in turn).
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/hardware/serial_line.h"
#include "platform/serial/stream_line.h"
#include "platform/host/wall_clock.h"

namespace platform {

class TcpLine final : public StreamLine {
 public:
  static constexpr int kMaxAddresses = 4;

  explicit TcpLine(WallClock& clock) : StreamLine(clock) {}
  ~TcpLine();

  // Resolves the host and starts connecting. Fails only when the host has no
  // address; a bridge that is not there yet is silence, tried again later.
  OpenResult Open(std::string_view host, uint16_t port);

  // At start-up, so that a bridge that is not there is said before the
  // program runs: waits up to `limit` for the connection under way. Empty when
  // it is up; else what stands in the way (the line stays silence and is
  // tried again as ever).
  std::string_view AwaitConnection(Nanos limit);

 private:
  struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
  };

  void Reopen() override;
  void Release(int fd) override;
  bool MoreToTryAtOnce() const override { return next_address_ != 0; }

  std::array<Address, kMaxAddresses> addresses_{};
  int address_count_ = 0;
  // The address the next attempt starts with; back at 0, a round is over.
  int next_address_ = 0;
};

}  // namespace platform
