/*
 * Turns the four --comN= values into open serial lines. Parsing and opening are separate passes:
 * ParseEndpoint sorts a value into a kind and the views that go with it, then OpenSerialEndpoints
 * constructs the matching object inside the caller's SerialEndpoints and hands out a pointer to
 * it. An error in either pass goes through Failure, which writes the message and closes whatever
 * was opened so far. The pointers in a successful result hold until Close or until those slots are
 * filled again.
 */
#include "platform/serial/serial_endpoints.h"

#include <charconv>
#include <cstdio>

#include "platform/host/quoted_word.h"

namespace platform {
namespace {

constexpr std::string_view kSimulated = "sim";
constexpr std::string_view kTcpPrefix = "tcp:";
constexpr std::string_view kExpected = "expected sim, a device path or tcp:HOST:PORT";

// The length and digit checks come first so that from_chars cannot fail: it sees one to five
// digits, 99999 at most, and no sign. Leading zeros count towards the length, so 00080 reads as 80
// while 000080 is refused. On false, port is left as it was.
bool ParsePort(std::string_view text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < 1 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

EndpointChoice ParseTcp(std::string_view rest) {
  // The last colon separates the port, since an IPv6 host has colons of its own: [::1]:2000 splits
  // into [::1] and 2000.
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return {};
  std::string_view host = rest.substr(0, colon);
  if (host.starts_with('[') || host.ends_with(']')) {
    // A bracket at one end only is refused, and so is the empty pair [], hence the minimum of
    // three characters.
    if (host.size() < 3 || !host.starts_with('[') || !host.ends_with(']')) return {};
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return {};  // an IPv6 address goes in brackets
  }
  EndpointChoice choice{.ok = true, .kind = EndpointKind::kTcpBridge, .host = host};
  if (host.empty() || !ParsePort(rest.substr(colon + 1), choice.port)) return {};
  return choice;
}

// port counts from 0, the option from 1. The message is written before Close, so a reason that
// points into an endpoint is still readable then.
SerialEndpointsResult Failure(SerialEndpoints& endpoints, int port, std::string_view value,
                              std::string_view reason) {
  SerialEndpointsResult result;
  const QuotedWord quoted = Quote(value);
  std::snprintf(result.error.data(), result.error.size(), "quiv: --com%d=%.*s%s: %.*s", port + 1,
                quoted.length, quoted.data, quoted.ellipsis, static_cast<int>(reason.size()),
                reason.data());
  endpoints.Close();
  return result;
}

template <std::size_t N>
void NameEndpoint(const EndpointChoice& choice, std::string_view value, std::array<char, N>& name) {
  constexpr const char* kKindNames[] = {kBoardLineName, "the serial device ",
                                        "the network serial bridge "};
  // The kind is the index, so kKindNames must keep the order of EndpointKind.
  const char* kind = kKindNames[static_cast<std::size_t>(choice.kind)];
  // Dropped so that sim and an empty value give the same name.
  if (choice.kind == EndpointKind::kSimulatedBoard) value = {};
  std::snprintf(name.data(), name.size(), "%s%.*s", kind, static_cast<int>(value.size()), value.data());
}

}  // namespace

EndpointChoice ParseEndpoint(std::string_view value) {
  if (value.empty() || value == kSimulated) {
    return {.ok = true, .kind = EndpointKind::kSimulatedBoard};
  }
  if (value.starts_with(kTcpPrefix)) return ParseTcp(value.substr(kTcpPrefix.size()));
  if (value.starts_with('/')) return {.ok = true, .kind = EndpointKind::kDevice, .path = value};
  return {};
}

void SerialEndpoints::Close() {
  for (auto& board : boards) board.reset();
  for (auto& device : devices) device.reset();
  for (auto& bridge : bridges) bridge.reset();
}

SerialEndpointsResult OpenSerialEndpoints(
    const std::array<std::string_view, kSerialEndpointCount>& values, WallClock& clock,
    SerialEndpoints& endpoints) {
  // All values are checked before any device is touched.
  std::array<EndpointChoice, kSerialEndpointCount> choices{};
  for (int port = 0; port < kSerialEndpointCount; ++port) {
    choices[port] = ParseEndpoint(values[port]);
    if (!choices[port].ok) return Failure(endpoints, port, values[port], kExpected);
  }

  SerialEndpointsResult result;
  for (int port = 0; port < kSerialEndpointCount; ++port) {
    const EndpointChoice& choice = choices[port];
    NameEndpoint(choice, values[port], result.name_texts[port]);
    switch (choice.kind) {
      case EndpointKind::kSimulatedBoard:
        result.lines[port] = &endpoints.boards[port].emplace();
        break;
      case EndpointKind::kDevice: {
        // One device behind two ports, whatever the paths that name it.
        const DeviceIdentity identity = IdentifyDevice(choice.path);
        // Ports open in order, so only earlier ones can clash. With both identities known, a
        // symlink to COM2's device is caught although the paths differ; otherwise the paths
        // themselves are compared.
        for (int earlier = 0; earlier < port; ++earlier) {
          if (choices[earlier].kind != EndpointKind::kDevice) continue;
          const DeviceIdentity earlier_identity = IdentifyDevice(choices[earlier].path);
          const bool same = identity.known && earlier_identity.known ? identity == earlier_identity
                                                                     : choices[earlier].path == choice.path;
          if (same) {
            char reason[32];
            std::snprintf(reason, sizeof reason, "already behind --com%d", earlier + 1);
            return Failure(endpoints, port, values[port], reason);
          }
        }
        DeviceLine& device = endpoints.devices[port].emplace(clock);
        device.set_write_runs(true);
        const OpenResult opened = device.Open(choice.path);
        if (!opened.ok) return Failure(endpoints, port, values[port], opened.reason);
        result.lines[port] = &device;
        break;
      }
      case EndpointKind::kTcpBridge: {
        TcpLine& bridge = endpoints.bridges[port].emplace(clock);
        bridge.set_write_runs(true);
        const OpenResult opened = bridge.Open(choice.host, choice.port);
        if (!opened.ok) return Failure(endpoints, port, values[port], opened.reason);
        result.lines[port] = &bridge;
        // No answer yet is a note, not a failure: the line stays in the result. Ports are opened
        // one after another, so these waits add up.
        if (const std::string_view absent = bridge.AwaitConnection(kBridgeAnswerWait); !absent.empty()) {
          const QuotedWord quoted = Quote(values[port]);
          std::snprintf(result.notes[port].data(), result.notes[port].size(),
                        "quiv: --com%d=%.*s%s: %.*s; quiv goes on trying about once a second", port + 1,
                        quoted.length, quoted.data, quoted.ellipsis, static_cast<int>(absent.size()), absent.data());
        }
        break;
      }
    }
  }
  result.ok = true;
  return result;
}

}  // namespace platform
