// The built-in simulated board at the far end of a COM port's cable. It runs
// on the PC's clock, virtual or wall: the board's replies leave its own UART
// at line rate and land in the PC's UART as they arrive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/board.h"
#include "platform/hardware/serial_line.h"

namespace platform {

// What stands behind a COM port cabled to it, as the program's banner names it.
inline constexpr char kBoardLineName[] = "the built-in simulated board";

class BoardLine final : public SerialLine {
 public:
  // One byte on the cable, for tests that compare the traffic exactly.
  struct Traffic {
    bool to_board;
    uint8_t byte;
    Nanos time;  // when it had fully arrived at the other end
    bool operator==(const Traffic&) const = default;
  };

  board::Board& board() { return board_; }

  void Configure(const LineSettings& settings) override { settings_ = settings; }
  void Send(uint8_t byte, Nanos now) override {
    if (recording_) traffic_.push_back({true, byte, now});
    const Nanos next_before = board_.NextSendTime();
    board_.Receive(byte, now);
    // Most bytes of a frame change nothing the UART waits for.
    if (board_.NextSendTime() != next_before) NotifyArrivals();
  }
  Nanos NextArrival() const override { return board_.NextSendTime(); }
  uint8_t TakeArrival() override {
    if (!recording_) return board_.TakeSend();
    const Nanos time = board_.NextSendTime();
    const uint8_t byte = board_.TakeSend();
    traffic_.push_back({false, byte, time});
    return byte;
  }

  // After a change made to the board from outside (a fault, a status), so the UART looks again.
  void BoardChanged() { NotifyArrivals(); }
  // A board fresh from power-on in the place of this one, for a bench used
  // again: nothing of the old board's memories, faults or replies stays.
  void ReplaceBoard() {
    std::destroy_at(&board_);
    std::construct_at(&board_);
    NotifyArrivals();
  }

  const LineSettings& settings() const { return settings_; }
  void set_recording(bool on) { recording_ = on; }
  const std::vector<Traffic>& traffic() const { return traffic_; }
  void ClearTraffic() { traffic_.clear(); }

 private:
  board::Board board_;
  LineSettings settings_;
  bool recording_ = false;
  std::vector<Traffic> traffic_;
};

}  // namespace platform
