// A far end of the cable for tests: it records every byte the UART sends with
// the moment it will have left the UART, and delivers scripted bytes at scripted times.
// A responder may answer sent bytes, as a small stand-in for a board.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/hardware/serial_line.h"

namespace platform {

class RecordingLine final : public SerialLine {
 public:
  // One character on the board's line, 9600 baud 8N2: 1,145,833 ns.
  static constexpr Nanos kCharacterTime9600 =
      LineSettings{9600, 8, 2, Parity::kNone}.CharacterTime();

  struct Sent {
    uint8_t byte;
    Nanos time;  // when it will have left the UART
    bool operator==(const Sent&) const = default;
  };

  // Answers a byte as it is sent; it may Deliver() the reply.
  using Responder = std::function<void(RecordingLine& line, uint8_t byte, Nanos time)>;

  // Ahead: given each byte when its place on the line is fixed, as a descriptor is.
  explicit RecordingLine(bool takes_bytes_ahead = false) : SerialLine(takes_bytes_ahead) {}

  // A byte that will have fully arrived at `time`. Arrivals are handed over in
  // time order; bytes with equal times keep the order they were given in.
  // With `lost_before`, bytes were lost on the line just ahead of it.
  void Deliver(uint8_t byte, Nanos time, bool lost_before = false) {
    auto later = std::upper_bound(arrivals_.begin(), arrivals_.end(), time,
                                  [](Nanos t, const Arrival& a) { return t < a.time; });
    arrivals_.insert(later, Arrival{byte, time, lost_before});
    NotifyArrivals();
  }
  // Bytes one after another, the first at `first`, each `spacing` after the one before.
  void DeliverBytes(std::span<const uint8_t> bytes, Nanos first,
                    Nanos spacing = kCharacterTime9600) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      Deliver(bytes[i], first + static_cast<Nanos>(i) * spacing);
    }
  }
  void DeliverBytes(std::initializer_list<uint8_t> bytes, Nanos first,
                    Nanos spacing = kCharacterTime9600) {
    DeliverBytes(std::span<const uint8_t>(bytes.begin(), bytes.size()), first, spacing);
  }

  void SetResponder(Responder responder) { responder_ = std::move(responder); }

  const std::vector<Sent>& sent() const { return sent_; }
  std::vector<uint8_t> sent_bytes() const {
    std::vector<uint8_t> bytes;
    for (const Sent& s : sent_) bytes.push_back(s.byte);
    return bytes;
  }
  void ClearSent() { sent_.clear(); }

  // The settings the UART last gave, and every change in order.
  const LineSettings& settings() const { return configurations_.empty() ? none_ : configurations_.back(); }
  const std::vector<LineSettings>& configurations() const { return configurations_; }
  // Scripted bytes not yet taken by the UART.
  std::size_t arrivals_waiting() const { return arrivals_.size(); }

  void Configure(const LineSettings& settings) override { configurations_.push_back(settings); }
  void Send(uint8_t byte, Nanos on_line) override {
    sent_.push_back(Sent{byte, on_line});
    if (responder_) responder_(*this, byte, on_line);
  }
  Nanos NextArrival() const override { return arrivals_.empty() ? kNever : arrivals_.front().time; }
  uint8_t TakeArrival() override {
    const Arrival arrival = arrivals_.front();
    arrivals_.pop_front();
    last_lost_before_ = arrival.lost_before;
    return arrival.byte;
  }
  bool LostBeforeLastArrival() const override { return last_lost_before_; }

 private:
  struct Arrival {
    uint8_t byte;
    Nanos time;
    bool lost_before;
  };

  std::deque<Arrival> arrivals_;
  std::vector<Sent> sent_;
  std::vector<LineSettings> configurations_;
  LineSettings none_;
  Responder responder_;
  bool last_lost_before_ = false;
};

}  // namespace platform
