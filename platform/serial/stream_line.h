// The far end of a COM port's cable as a non-blocking descriptor on the
// wall clock: a serial device, or a connection to a network serial bridge.
//
// The line takes bytes ahead: the UART gives each byte when its place on the
// line is fixed, so a frame is written in one piece before the PC sleeps and a
// real device paces it itself. Bytes read from the descriptor are kept with the
// moment they were read, but never earlier than one character time after the
// last byte sent has left, as on a cable: a far end that answers at once (a
// pty) cannot run the line faster than its rate. Until then the descriptor is
// left out of the PC's waits. The UART lands them no faster than its line
// rate. Bytes the descriptor cannot take yet wait in a fixed ring until it can
// (at the next byte sent or the next input), so the machine never blocks. A
// far end that fails or goes away reads as silence: bytes sent meanwhile are
// lost, and the line is opened again about once a second, when the UART next
// sends.
//
// What the descriptor has is taken as it comes, and no more of it is kept
// than a cable at the line's rate could have carried since (over the wall's
// time, a stop of the process included), beside a burst of what a UART and
// its driver's queue hold: a far end faster than the line (a bridge that
// floods) loses the rest, as a UART overruns, and is heard again within a
// second of its stopping, never after minutes of a backlog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/hardware/fixed_ring.h"
#include "platform/hardware/serial_line.h"
#include "platform/host/wall_clock.h"

namespace platform {

// Opening an endpoint at start-up: on failure, why, in a few words.
struct OpenResult {
  bool ok = false;
  std::string_view reason;
};

class StreamLine : public SerialLine {
 public:
  static constexpr std::size_t kReceiveCapacity = 4096;
  // The bytes a far end may send ahead of the line's rate and still be heard
  // whole: a UART's receive buffer and a driver's queue of 519.
  static constexpr std::size_t kBurst = 520;
  static constexpr std::size_t kSendCapacity = 1024;
  static constexpr Nanos kRetryInterval = kSecond;

  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  void Configure(const LineSettings& settings) final;
  void Send(uint8_t byte, Nanos on_line) final;
  Nanos NextArrival() const final;
  uint8_t TakeArrival() final;
  bool LostBeforeLastArrival() const final { return last_taken_lost_before_; }

  // The frame and rate as the UART last gave them.
  const LineSettings& settings() const { return settings_; }

  // A descriptor is open (a connection may still be under way).
  bool up() const { return fd_ >= 0; }

  // With runs on, the bytes sent between two sleeps of the PC are written
  // together, before the sleep (or once kWriteRun wait): one write for a frame
  // rather than one for every byte, which costs the PC more than the line.
  // Off, every byte is written as it is sent.
  static constexpr std::size_t kWriteRun = 64;
  void set_write_runs(bool on) { write_runs_ = on; }
  // Bytes sent that the descriptor has not taken yet.
  std::size_t bytes_waiting_to_send() const { return pending_.size(); }
  // Bytes from the far end kept for the UART and not taken by it yet.
  std::size_t bytes_waiting_for_uart() const { return received_.size(); }
  // Bytes from the far end lost for coming faster than the line, so far.
  uint64_t bytes_lost() const { return bytes_lost_; }
  // What the wall clock hands over when the descriptor is ready: poll()'s revents.
  void Service(short events);

 protected:
  enum class Kind : uint8_t {
    kTerminal,  // a read of nothing returns 0 while no byte waits
    kSocket,    // a read of nothing is the far end closing; writes must not raise SIGPIPE
  };

  explicit StreamLine(WallClock& clock);
  ~StreamLine();

  // The line is down and a retry is due: opens the far end again and Attach()es
  // it, or leaves the line down.
  virtual void Reopen() = 0;
  // Puts the descriptor's far end back as it was found, and closes it.
  virtual void Release(int fd) = 0;
  // After a failure: whether another way to the far end can be tried at once
  // (the next address of a host) rather than after kRetryInterval.
  virtual bool MoreToTryAtOnce() const { return false; }
  // The UART's settings changed (settings() has them).
  virtual void ApplySettings() {}

  // Takes a freshly opened descriptor; `connecting`: a connect() is under way,
  // and bytes wait until it has finished. False when the clock has no place
  // left for it (it is then released).
  bool Attach(int fd, Kind kind, bool connecting);
  // Releases the descriptor, if any; what was received stays to be taken.
  void Detach();
  // The far end failed or went away: silence, and a retry later.
  void Fail(Nanos now);

  int fd() const { return fd_; }
  WallClock& clock() { return clock_; }

 private:
  struct Arrival {
    uint8_t byte;
    bool lost_before;  // bytes were lost just ahead of it
    Nanos time;
  };

  static void OnReady(void* self, short events);
  static void BeforeSleep(void* self, Nanos now, Nanos due);
  // Reads what is there; false when the far end failed.
  bool ReadAvailable(Nanos now, bool& received);
  // Keeps a byte read, or loses it when the line could not have carried it yet.
  bool Keep(uint8_t byte, Nanos arrived);
  // The line time the far end has had since the last look, a stop included.
  void AddLineTime();
  // Writes what waits; false when the far end failed.
  bool WritePending();
  // Whether a connect() under way has finished; false when it failed.
  bool FinishConnecting(bool& finished);

  WallClock& clock_;
  int fd_ = -1;
  Kind kind_ = Kind::kTerminal;
  bool connecting_ = false;
  bool write_runs_ = false;
  Nanos retry_at_ = 0;
  LineSettings settings_;
  Nanos character_time_ = 0;  // 0 until a divisor is latched
  // How many character times ahead of the wake-up that sends it a frame's byte
  // can be: the shift register, THR, and time for the PC's own work.
  static constexpr int kFrameLeadCharacters = 3;
  // One character time after the last byte of a frame has left: no reply is earlier.
  Nanos reply_not_before_ = 0;
  // How much the far end may send at once: line time it has had and not used,
  // up to the burst (and what a stop of the process let it send meanwhile).
  Nanos line_time_ = 0;
  Nanos line_time_counted_at_ = 0;  // the wall's time of the last look
  Nanos stalled_counted_ = 0;       // the clock's stop time by then
  bool losing_ = false;              // bytes lost since the last byte kept
  bool last_taken_lost_before_ = false;
  uint64_t bytes_lost_ = 0;
  FixedRing<Arrival, kReceiveCapacity> received_;
  FixedRing<uint8_t, kSendCapacity> pending_;
};

}  // namespace platform
