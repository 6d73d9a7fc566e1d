#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/headless.h"
#include "platform/program_setup.h"
#include "platform/progress_bar.h"
#include "platform/serial/serial_endpoints.h"
#include "platform/host/signal_pipe.h"
#include "platform/host/wall_clock.h"

namespace platform {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitInternalError = 70;

// What DOS prints before the program takes the screen (the banner) goes to
// stderr, so that stdout carries only what the script asks for; DOS's CR LF
// become the host's line ends.
class ConsoleOnStderr final : public ConsoleOutput {
 public:
  void Write(std::string_view text) override {
    std::string line;
    for (char c : text) {
      if (c != '\r') line += c;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};

// Any caught signal ends the program in order, the devices put back.
void OnSignal(void* context, short) {
  if (const int signal_number = static_cast<SignalPipe*>(context)->Take()) {
    throw ProgramTerminated{128 + signal_number};
  }
}

}  // namespace

bool OnlySimulatedBoards(const Options& options) {
  for (std::string_view value : options.com_endpoints) {
    if (ParseEndpoint(value).kind != EndpointKind::kSimulatedBoard) return false;
  }
  return true;
}

int RunHeadless(const Options& options, ProgramEntry entry, Operator& op) {
  // The picture is kept by the wall's seconds of a session on a terminal.
  if (options.console_screen != nullptr) {
    std::fputs("quiv: --console-screen is for a session on a terminal, not with --script or --load\n", stderr);
    return kExitUsage;
  }
  if (!op.Prepare(options)) return kExitUsage;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // A board of the PC's own runs in virtual time: no wait is ever slept, and
  // a signal ends the process as it would any other, with nothing to put back.
  const bool virtual_time = OnlySimulatedBoards(options);
  std::optional<SignalPipe> signals;
  if (!virtual_time) signals.emplace(CaughtSignals().All());
  WallClock wall_clock;
  VirtualClock virtual_clock;
  auto endpoints = std::make_unique<SerialEndpoints>();
  const SerialEndpointsResult opened = OpenSerialEndpoints(options.com_endpoints, wall_clock, *endpoints);
  if (!opened.ok) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(opened.Error().size()), opened.Error().data());
    return kExitUsage;
  }
  for (const auto& note : opened.notes) {
    if (note[0] != '\0') std::fprintf(stderr, "%s\n", note.data());
  }

  PcSettings settings;
  settings.monochrome = options.monochrome;
  settings.command_tail = options.CommandTail();
  settings.serial_lines = opened.lines;
  settings.serial_line_names = opened.Names();
  settings.com_irq_lines = options.com_irq_lines;
  settings.program_options = options.ProgramOptions();
  Clock& clock = virtual_time ? static_cast<Clock&>(virtual_clock) : wall_clock;
  auto pc = std::make_unique<Pc>(clock, settings);
  const std::string shared = SharedDataDirectory();
  if (!shared.empty()) pc->dos.files().AppendDirectory(shared.c_str());
  ConsoleOnStderr console;
  pc->dos.SetConsole(&console);
  // Progress is for a person watching; a log gets the messages alone.
  ProgressBar bar(stderr);
  if (isatty(STDERR_FILENO)) pc->progress.SetListener(&bar);
  op.Attach(*pc);
  const bool watching = signals.has_value() && signals->ok();
  if (watching) wall_clock.AddSignalInput(signals->fd(), &OnSignal, &*signals, signals->caught());

  int exit_code = kExitInternalError;
  try {
    exit_code = RunProgram(*pc, entry);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quiv: stopped by an internal error: %s\n", error.what());
  } catch (...) {
    std::fputs("quiv: stopped by an internal error\n", stderr);
  }
  if (watching) wall_clock.RemoveInput(signals->fd());
  pc->bios.SetKeySource(nullptr);
  pc.reset();
  endpoints->Close();
  return op.Finish(exit_code);
}

}  // namespace platform
