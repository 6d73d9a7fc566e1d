// What stands behind the COM ports on a terminal, as the --comN= options
// choose it: the built-in simulated board (the default), a serial device, or
// a network serial bridge. The endpoints are opened before the program runs,
// so that a port that cannot be had is reported while the terminal is still
// the shell's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/serial/board_line.h"
#include "platform/serial/device_line.h"
#include "platform/hardware/serial_line.h"
#include "platform/serial/tcp_line.h"
#include "platform/host/wall_clock.h"

namespace platform {

inline constexpr int kSerialEndpointCount = 4;  // COM1-COM4

enum class EndpointKind : uint8_t { kSimulatedBoard, kDevice, kTcpBridge };

// A --comN= value read: "sim" or nothing, a device path (starting with '/'),
// or tcp:HOST:PORT with PORT 1-65535 (an IPv6 HOST in brackets).
struct EndpointChoice {
  bool ok = false;
  EndpointKind kind = EndpointKind::kSimulatedBoard;
  std::string_view path{};  // kDevice
  std::string_view host{};  // kTcpBridge, without brackets
  uint16_t port = 0;      // kTcpBridge
};

EndpointChoice ParseEndpoint(std::string_view value);

// Room for every kind of endpoint behind every port; each port uses one.
// The simulated boards hold their memories: keep this on the heap.
struct SerialEndpoints {
  std::array<std::optional<BoardLine>, kSerialEndpointCount> boards;
  std::array<std::optional<DeviceLine>, kSerialEndpointCount> devices;
  std::array<std::optional<TcpLine>, kSerialEndpointCount> bridges;

  // Lets every endpoint go: devices get their settings back.
  void Close();
};

struct SerialEndpointsResult {
  bool ok = false;
  // COM1-COM4, for PcSettings::serial_lines.
  std::array<SerialLine*, kSerialEndpointCount> lines{};
  // What each is, in a few words, for PcSettings::serial_line_names.
  std::array<std::array<char, 96>, kSerialEndpointCount> name_texts{};
  std::array<std::string_view, kSerialEndpointCount> Names() const {
    std::array<std::string_view, kSerialEndpointCount> names;
    for (int port = 0; port < kSerialEndpointCount; ++port) names[port] = name_texts[port].data();
    return names;
  }
  // One line for stderr when !ok, naming the option.
  std::array<char, 320> error{};
  std::string_view Error() const { return error.data(); }
  // When ok: a line for stderr for each port whose bridge did not answer at
  // once (quiv goes on trying), else empty.
  std::array<std::array<char, 200>, kSerialEndpointCount> notes{};
};

// Opens what the values (Options::com_endpoints) ask for into `endpoints`,
// which must outlive the PC, on `clock`, which must outlive them. On failure
// nothing stays open.
// How long start-up waits for a network serial bridge to take the connection.
inline constexpr Nanos kBridgeAnswerWait = kSecond;

SerialEndpointsResult OpenSerialEndpoints(
    const std::array<std::string_view, kSerialEndpointCount>& values, WallClock& clock,
    SerialEndpoints& endpoints);

}  // namespace platform
