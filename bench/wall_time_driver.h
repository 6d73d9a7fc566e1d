// What the wall-time drivers share: the clock and CPU they measure with, the
// times of a tick and of a character on the line, a PC in wall time whose COM1
// is a real serial device, and the board link opened on it as quiv opens it.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "console/tick_timer.h"
#include "link/serial_port.h"
#include "platform/serial/device_line.h"
#include "platform/pc/pc.h"
#include "platform/host/wall_clock.h"

namespace bench {

constexpr double kTickMs = 65536.0 / 1193182.0 * 1000.0;
// One character of 8N2 at 9600 baud: a start bit, eight data bits, two stop bits.
constexpr double kByteMs = 11.0 / 9600.0 * 1000.0;

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// This process's CPU time, user and system.
inline double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) /
         1e3;
}

// The tick hook and the serial driver on COM1, as quiv's start-up leaves them;
// closed again as the driver's program ends.
struct BoardLinkOnCom1 {
  explicit BoardLinkOnCom1(platform::Pc& pc) : ticks(pc), serial(pc, ticks) {
    ticks.InstallTickHook();
    serial.SerialOpen(0x3F8, 4);
  }
  ~BoardLinkOnCom1() {
    serial.SerialClose();
    ticks.RemoveTickHook();
  }
  BoardLinkOnCom1(const BoardLinkOnCom1&) = delete;
  BoardLinkOnCom1& operator=(const BoardLinkOnCom1&) = delete;

  console::TickTimer ticks;
  board_link::SerialPort serial;
};

// Runs `program` on a PC in wall time with `device` behind COM1; its exit
// code, or 2 when the device cannot be opened.
inline int RunOnDevice(const char* device, platform::ProgramEntry program) {
  platform::WallClock clock;
  auto line = std::make_unique<platform::DeviceLine>(clock);
  const platform::OpenResult opened = line->Open(device);
  if (!opened.ok) {
    std::fprintf(stderr, "%s: %.*s\n", device, static_cast<int>(opened.reason.size()), opened.reason.data());
    return 2;
  }
  platform::PcSettings settings;
  settings.serial_lines[0] = line.get();
  auto pc = std::make_unique<platform::Pc>(clock, settings);
  return platform::RunProgram(*pc, program);
}

}  // namespace bench
