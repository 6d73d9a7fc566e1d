// What the wall-time drivers share: the clock and CPU they measure with, and
// a PC in wall time whose COM1 is a real serial device.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/device_line.h"
#include "platform/pc.h"
#include "platform/wall_clock.h"

namespace bench {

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
