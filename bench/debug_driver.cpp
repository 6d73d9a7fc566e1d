// Times the debug commands in wall time against a real serial device
// (quiv-board's pseudo-terminal, or a board on a cable): R and a full D from
// Enter to the new prompt, through the debugger's own code, against the time
// their bytes need on the line and the monitor's 2-tick pause.
//
// It first writes the status with the debug code's bit, as F1 does, so that
// quiv-board's console resets into its debug monitor.
//
// Usage: quiv-debug-driver DEVICE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/wall_time_driver.h"
#include "console/screen.h"
#include "console/tick_timer.h"
#include "debugger/debugger.h"
#include "link/board_protocol.h"
#include "link/serial_port.h"
#include "platform/pc/pc.h"

namespace {

using bench::kByteMs;
using bench::kTickMs;
// One mailbox exchange: the 32-byte write and its ACK, the 6-byte read and the 26 bytes back.
constexpr double kExchangeLineMs = (32 + 1 + 6 + 26) * kByteMs;
constexpr double kExchangeMs = kExchangeLineMs + 2 * kTickMs;
constexpr int kRuns = 20;

int g_failures = 0;

using bench::CpuMs;
using bench::NowMs;

std::string Row(console::Screen& screen, int row) {
  std::string text;
  for (int c = 0; c < console::kColumns; ++c) text += static_cast<char>(*screen.Cell(console::Pos(row, c)));
  return text;
}

struct Timing {
  std::vector<double> wall_ms;
  double cpu_ms = 0;
};

// When Enter falls in the PC's timer tick.
enum class Phase : uint8_t { kSpread, kOnTick };

// Types the line and times Enter to the new prompt, `runs` times: each run a
// little further into the tick, as a user's Enter falls, or each right after
// a tick, where the time the command needs is known to the tenth of a millisecond.
Timing TimeCommand(debugger::Debugger& debugger, console::TickTimer& ticks, const std::string& line, int runs,
                   Phase phase) {
  Timing timing;
  for (int run = 0; run < runs; ++run) {
    if (phase == Phase::kOnTick) {
      ticks.Delay(1);
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kTickMs * run / runs));
    }
    for (char c : line) debugger.DebugKeyHandler(static_cast<uint8_t>(c));
    const double cpu = CpuMs();
    const double start = NowMs();
    debugger.DebugKeyHandler(0x1C0D);
    timing.wall_ms.push_back(NowMs() - start);
    timing.cpu_ms += CpuMs() - cpu;
  }
  return timing;
}

// Judged by the worst run against the goal, with 5 % to spare.
void Report(const char* what, const Timing& timing, double line_ms, double goal_ms, const char* goal) {
  std::vector<double> sorted = timing.wall_ms;
  std::sort(sorted.begin(), sorted.end());
  const double total = [&] {
    double sum = 0;
    for (double ms : sorted) sum += ms;
    return sum;
  }();
  const double worst = sorted.back();
  const bool ok = worst <= 1.05 * goal_ms;
  std::printf("%-13s %s %2zu runs: min %6.1f ms, median %6.1f ms, max %6.1f ms; the line needs %6.1f ms, %s "
              "%6.1f ms: max/that %.3f; CPU %.2f %% of one core\n",
              what, ok ? "ok    " : "FAILED", sorted.size(), sorted.front(), sorted[sorted.size() / 2], worst, line_ms,
              goal, goal_ms, worst / goal_ms, 100.0 * timing.cpu_ms / total);
  if (!ok) ++g_failures;
}

void Commands(platform::Pc& pc) {
  console::Screen screen(pc);
  screen.SetVideoMode();
  bench::BoardLinkOnCom1 link(pc);
  console::TickTimer& ticks = link.ticks;
  board_link::BoardProtocol protocol(link.serial);
  auto debugger = std::make_unique<debugger::Debugger>(screen, protocol, ticks);

  // As F1 leaves it: the status with the debug code's bit, and a moment for the reset.
  const board_link::BoardProtocol::Status status = protocol.PollStatus();
  protocol.SetStatus(static_cast<uint8_t>((status.status & 0x0B) | 0x04));
  ticks.Delay(9);

  TimeCommand(*debugger, ticks, "R", 1, Phase::kOnTick);
  std::printf("R shows: %s\n", Row(screen, 18).c_str());
  if (Row(screen, 18).rfind("A=", 0) != 0) {
    std::printf("the monitor did not show the registers\n");
    ++g_failures;
  }
  Report("R", TimeCommand(*debugger, ticks, "R", kRuns, Phase::kSpread), kExchangeLineMs, kExchangeMs,
         "with 2 ticks");
  // On a tick the write is done within the first tick, so the pause ends two
  // ticks after Enter and the read's 32 bytes follow: what quiv adds shows.
  const Timing on_tick = TimeCommand(*debugger, ticks, "R", kRuns, Phase::kOnTick);
  std::vector<double> sorted = on_tick.wall_ms;
  std::sort(sorted.begin(), sorted.end());
  const double exact = 2 * kTickMs + (6 + 26) * kByteMs;
  std::printf("R on a tick          %2zu runs: min %6.1f ms, median %6.1f ms, max %6.1f ms; exactly %.1f ms needed: "
              "the median %.1f ms more\n",
              sorted.size(), sorted.front(), sorted[sorted.size() / 2], sorted.back(), exact,
              sorted[sorted.size() / 2] - exact);
  const Timing d = TimeCommand(*debugger, ticks, "D0", kRuns / 4, Phase::kSpread);
  std::printf("D shows: %s\n", Row(screen, 19).c_str());
  Report("D", d, 8 * kExchangeLineMs, 8 * kExchangeMs, "with 2 ticks");

  pc.dos.Terminate(static_cast<uint8_t>(g_failures));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quiv-debug-driver DEVICE\n");
    return 2;
  }
  return bench::RunOnDevice(argv[1], &Commands);
}
