#include "platform/run_on_terminal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/options.h"
#include "platform/signal_pipe.h"
#include "platform/terminal.h"
#include "platform/wall_clock.h"

namespace platform {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitInternalError = 70;

struct SignalWatch {
  SignalPipe& signals;
  Terminal& terminal;
};

// Runs in the program's flow, from the wall clock's wait: a resize redraws,
// any other caught signal ends the program, which unwinds to RunProgram.
void OnSignal(void* context, short) {
  auto* watch = static_cast<SignalWatch*>(context);
  while (const int signal_number = watch->signals.Take()) {
    if (signal_number == SIGWINCH) {
      watch->terminal.Resized();
    } else {
      throw ProgramTerminated{128 + signal_number};
    }
  }
}

// Only the built-in simulated board stands behind the COM ports so far.
bool EndpointsAvailable(const Options& options) {
  for (int port = 0; port < Options::kComPorts; ++port) {
    const std::string_view endpoint = options.com_endpoints[port];
    if (endpoint.empty() || endpoint == "sim") continue;
    std::fprintf(stderr, "quiv: --com%d=%.*s: only 'sim' is available\n", port + 1,
                 static_cast<int>(endpoint.size()), endpoint.data());
    return false;
  }
  return true;
}

}  // namespace

int RunOnTerminal(int argc, char** argv, ProgramEntry entry) {
  const OptionsResult parsed = ParseOptions(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(parsed.Error().size()), parsed.Error().data());
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::fwrite(UsageText().data(), 1, UsageText().size(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("quiv %s\n", QUIV_VERSION);
    return 0;
  }
  if (!EndpointsAvailable(options)) return kExitUsage;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("quiv: needs a terminal on its standard input and output\n", stderr);
    return kExitUsage;
  }

  SignalPipe signals({SIGTERM, SIGHUP, SIGINT, SIGWINCH});
  WallClock clock;
  // The PC holds its megabyte of memory: it lives on the heap.
  auto pc = std::make_unique<Pc>(clock, PcSettings{options.monochrome, options.CommandTail()});
  Terminal terminal(pc->bios, clock, options.quiet);
  pc->bios.SetDisplay(&terminal);
  pc->dos.SetConsole(&terminal);
  pc->pit.SetListener(&terminal);
  SignalWatch watch{signals, terminal};
  if (signals.ok()) clock.AddInput(signals.fd(), &OnSignal, &watch);

  int exit_code = kExitInternalError;
  try {
    exit_code = RunProgram(*pc, entry);
  } catch (const std::exception& error) {
    terminal.Close();
    std::fprintf(stderr, "quiv: stopped by an internal error: %s\n", error.what());
  } catch (...) {
    terminal.Close();
    std::fputs("quiv: stopped by an internal error\n", stderr);
  }
  terminal.Close();
  return exit_code;
}

}  // namespace platform
