// A bench for the board link: a PC in virtual time whose COM1 is cabled to the
// simulated board (or to a scripted far end), the tick timer hooked, the serial
// driver, the protocol, the file services and the transfers on top, and a
// fresh temporary directory as DOS's current directory. Every wait in the link
// runs virtual time by itself, so a test calls an operation and then compares.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/tick_timer.h"
#include "link/board_protocol.h"
#include "link/file_record.h"
#include "link/memory_image.h"
#include "link/serial_port.h"
#include "platform/serial/board_line.h"
#include "platform/pc/pc.h"
#include "platform/hardware/pit8253.h"
#include "test_support/recording_line.h"
#include "platform/host/stall_guard.h"

namespace board_link::bench {

using platform::Nanos;

inline constexpr uint16_t kCom1 = 0x3F8;
inline constexpr uint16_t kCom1Irq = 4;
// One character on the line, 9600 baud 8N2: 1,145,833 ns.
inline constexpr Nanos kChar = platform::RecordingLine::kCharacterTime9600;
// The PC's timer tick, the unit of every reply time-out.
inline constexpr Nanos kTick = board::kPcTimerTick;

// Thrown when a run wants to go past its limit of virtual time.
struct VirtualTimeLimit : std::runtime_error {
  explicit VirtualTimeLimit(Nanos wanted)
      : std::runtime_error("a wait ran past the limit of virtual time, to " + std::to_string(wanted) + " ns") {}
};

// Virtual time with a limit: a wait that would never end stops the test
// instead of running the clock for ever. Time passes through the wall
// clock's stall guard, so a test can stop the process for a while, as
// SIGSTOP or a suspended laptop would, and see the PC carry on.
class BoundedClock final : public platform::Clock {
 public:
  Nanos Now() const override { return stalls_ ? guard_.PcTime(wall_) : wall_; }
  Nanos SleepUntil(Nanos due) override {
    if (due > limit_) throw VirtualTimeLimit(due);
    // Until a stall is asked for, the guard could only pass the time through:
    // a run of millions of sleeps (a fuzzer's) does without it.
    if (!stalls_) {
      if (due > wall_) wall_ = due;
      return wall_;
    }
    guard_.Sleeping(due);
    if (due > Now()) wall_ = due + guard_.dropped();
    // The process stops in the first sleep that reaches the stall.
    if (due >= stall_at_) {
      wall_ += stall_;
      stall_at_ = platform::kNever;
    }
    const Nanos woke = Now();  // what the PC reads on waking
    guard_.Awake();
    return woke;
  }
  bool IsVirtual() const override { return true; }

  // The latest moment a run may reach.
  void set_limit(Nanos limit) { limit_ = limit; }
  // The process is stopped for `gap` of wall time in the first sleep that
  // reaches `at` (the PC's time).
  void StallAt(Nanos at, Nanos gap) {
    stall_at_ = at;
    stall_ = gap;
    if (stalls_) return;
    // The guard learns the time it has not watched, as a sleep to now.
    stalls_ = true;
    guard_.Sleeping(wall_);
    guard_.PcTime(wall_);
    guard_.Awake();
  }

 private:
  Nanos wall_ = 0;
  Nanos limit_ = 3600 * platform::kSecond;
  Nanos stall_at_ = platform::kNever;
  Nanos stall_ = 0;
  bool stalls_ = false;
  mutable platform::StallGuard guard_;
};

// A directory of its own under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quiv-link-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(path_) / name; }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // The names in `subdirectory` (the directory itself when empty), sorted.
  std::vector<std::string> List(const std::string& subdirectory = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(*this / subdirectory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// A PC whose COM1 is cabled to `com1`, with `directory` as DOS's current directory.
inline platform::PcSettings PcSettingsWith(platform::SerialLine* com1, const char* directory) {
  platform::PcSettings settings;
  settings.current_directory = directory;
  settings.serial_lines[0] = com1;
  return settings;
}

// The bytes one way on a board's cable, in order, and when each byte to the board had left the PC's UART.
inline std::vector<uint8_t> BytesOneWay(const platform::BoardLine& line, bool to_board) {
  std::vector<uint8_t> bytes;
  for (const auto& t : line.traffic()) {
    if (t.to_board == to_board) bytes.push_back(t.byte);
  }
  return bytes;
}
inline std::vector<Nanos> ToBoardTimes(const platform::BoardLine& line) {
  std::vector<Nanos> times;
  for (const auto& t : line.traffic()) {
    if (t.to_board) times.push_back(t.time);
  }
  return times;
}

// What stands behind COM1.
enum class FarEnd : uint8_t { kBoard, kScripted };

// Large (the PC's megabyte, the board's memories, the transfer buffer): keep it on the heap.
class LinkRig {
 public:
  explicit LinkRig(FarEnd far_end = FarEnd::kBoard, bool open = true)
      : pc(clock, PcSettingsWith(far_end == FarEnd::kBoard ? static_cast<platform::SerialLine*>(&board_line)
                                                            : &scripted_line,
                                 directory.path().c_str())) {
    board_line.set_recording(true);
    ticks.InstallTickHook();
    if (open) serial.SerialOpen(kCom1, kCom1Irq);
  }

  Nanos Now() const { return pc.machine.Now(); }
  // Lets virtual time pass to `time`, every device event and interrupt handled on the way.
  void RunUntil(Nanos time) {
    while (pc.machine.NextDue() <= time) pc.machine.WaitForInterrupt();
    clock.SleepUntil(time);
  }
  void RunFor(Nanos duration) { RunUntil(Now() + duration); }
  // Runs to the next timer tick, so that a test starts at a known phase of the tick.
  void RunToTick() {
    const uint64_t tick = pc.pit.ticks();
    while (pc.pit.ticks() == tick) pc.machine.WaitForInterrupt();
  }

  board::Board& board() { return board_line.board(); }
  // The bytes each way on the board's cable, in order.
  std::vector<uint8_t> ToBoard() const { return bench::BytesOneWay(board_line, true); }
  std::vector<uint8_t> FromBoard() const { return bench::BytesOneWay(board_line, false); }
  // When each byte to the board had left the PC's UART.
  std::vector<Nanos> ToBoardTimes() const { return bench::ToBoardTimes(board_line); }

  BoundedClock clock;
  TemporaryDirectory directory;
  platform::BoardLine board_line;
  platform::RecordingLine scripted_line;
  platform::Pc pc;
  console::TickTimer ticks{pc};
  SerialPort serial{pc, ticks};
  BoardProtocol protocol{serial};
  FileServices files{pc.dos};
  MemoryImageFile images{files, protocol};
};

// Bytes as a short text: hexadecimal, a run of four or more equal bytes as "00*522".
inline std::string Describe(const std::vector<uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
    if (!text.empty()) text += ' ';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
    if (run >= 4) {
      text += '*' + std::to_string(run);
      i += run;
    } else {
      ++i;
    }
  }
  return text;
}

inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::vector<uint8_t> Zeros(std::size_t count) { return std::vector<uint8_t>(count, 0x00); }
// The resynchronisation: 522 zero bytes.
inline const std::vector<uint8_t> kResyncRun = Zeros(522);

inline uint8_t Xor(const std::vector<uint8_t>& bytes) {
  uint8_t sum = 0;
  for (uint8_t byte : bytes) sum ^= byte;
  return sum;
}

// A memory command's six header bytes: command, address, length, CR.
inline std::vector<uint8_t> MemoryHeader(uint8_t command, uint16_t address, uint16_t length) {
  return {command,
          static_cast<uint8_t>(address),
          static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(length),
          static_cast<uint8_t>(length >> 8),
          0x0D};
}
// A whole write frame: header, data, checksum.
inline std::vector<uint8_t> WriteFrame(uint8_t command, uint16_t address, const std::vector<uint8_t>& data) {
  return MemoryHeader(command, address, static_cast<uint16_t>(data.size())) + data +
         std::vector<uint8_t>{Xor(data)};
}

// `count` bytes of a pattern that repeats only every 251 bytes, so a block in
// the wrong place or a byte lost shows.
inline std::vector<uint8_t> Pattern(std::size_t count, uint8_t seed = 0) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i + seed) % 251 + 1);
  return bytes;
}

// Bytes that never repeat in a row of any length the memories hold, so that a
// copy of them shifted or rotated by any amount differs (Pattern repeats every
// 251).
inline std::vector<uint8_t> UnrepeatingBytes(std::size_t count) {
  std::vector<uint8_t> bytes(count);
  uint32_t state = 0x2545F491;
  for (uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

}  // namespace board_link::bench
