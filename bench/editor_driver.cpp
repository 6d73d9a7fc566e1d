// Times the graphics editor's mailbox exchanges in wall time against a real
// serial device (quiv-board's pseudo-terminal, or a board on a cable), through
// the editor host's own code: the directory's exchange without a pause, and
// one with the 9-tick pause, against the time their bytes need on the line.
//
// It first writes the status with the graphics editor's bit, as F3 does, so
// that quiv-board's console resets into its graphics editor.
//
// Usage: quiv-editor-driver DEVICE
#include <cstdio>

#include "bench/wall_time_driver.h"
#include "console/tick_timer.h"
#include "graphics/editor_mailbox.h"
#include "link/board_protocol.h"
#include "link/serial_port.h"
#include "platform/pc/pc.h"

namespace {

using bench::CpuMs;
using bench::NowMs;

using bench::kByteMs;
using bench::kTickMs;
// The 23-byte write frame and its ACK, the 32 zeros, the 6-byte read frame and the 17 bytes back.
constexpr double kExchangeLineMs = (23 + 1 + 32 + 6 + 17) * kByteMs;
constexpr int kRuns = 50;

int g_failures = 0;

// `runs` exchanges back to back, as the directory fetch makes them; judged by their mean, with 5 % to spare.
void TimeExchanges(const char* what, int runs, double goal_ms, bool (*exchange)(graphics::EditorMailbox&),
                   graphics::EditorMailbox& mailbox) {
  int served = 0;
  const double cpu = CpuMs();
  const double start = NowMs();
  for (int run = 0; run < runs; ++run) served += exchange(mailbox) ? 1 : 0;
  const double wall = NowMs() - start;
  const double mean = wall / runs;
  const bool ok = served == runs && mean <= 1.05 * goal_ms;
  std::printf("%-10s %s %2d exchanges, %d served: %6.1f ms each, the line needs %6.1f ms, with the pause %6.1f ms: "
              "ratio %.3f; CPU %.2f %% of one core\n",
              what, ok ? "ok    " : "FAILED", runs, served, mean, kExchangeLineMs, goal_ms, mean / goal_ms,
              100.0 * (CpuMs() - cpu) / wall);
  if (!ok) ++g_failures;
}

void Exchanges(platform::Pc& pc) {
  bench::BoardLinkOnCom1 link(pc);
  board_link::BoardProtocol protocol(link.serial);
  graphics::EditorMailbox mailbox(protocol, link.serial, link.ticks);

  // As F3 leaves it: the status with the graphics editor's bit, and a moment for the reset.
  const board_link::BoardProtocol::Status status = protocol.PollStatus();
  protocol.SetStatus(static_cast<uint8_t>((status.status & 0x0B) | 0x40));
  link.ticks.Delay(9);

  TimeExchanges("FirstEntry", kRuns, kExchangeLineMs,
                [](graphics::EditorMailbox& m) { return m.EditorExchangeNoPause(graphics::EditorCommand::kFirstEntry); },
                mailbox);
  // The pause is 9 ticks from when it is set: 8 to 9 tick periods, 8.5 on the mean.
  TimeExchanges("PushChar", kRuns / 5, kExchangeLineMs + 8.5 * kTickMs,
                [](graphics::EditorMailbox& m) { return m.EditorExchange(graphics::EditorCommand::kPushChar); },
                mailbox);

  pc.dos.Terminate(static_cast<uint8_t>(g_failures));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quiv-editor-driver DEVICE\n");
    return 2;
  }
  return bench::RunOnDevice(argv[1], &Exchanges);
}
