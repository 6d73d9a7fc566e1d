#include "platform/run_on_terminal.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/headless.h"
#include "platform/program_setup.h"
#include "platform/serial/board_screen.h"
#include "platform/serial/serial_endpoints.h"
#include "platform/options.h"
#include "platform/host/signal_pipe.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_title.h"
#include "platform/host/wall_clock.h"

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

// --help and --version: the text on stdout, and an exit code that says
// whether it got there (a full disk, a closed pipe).
int PrintAndExit(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "quiv: cannot write to the standard output: %s\n", std::strerror(errno));
  return kExitUsage;
}

// The PC, wired to the terminal and to what stands behind its COM ports, runs
// the program to its end.
int RunPc(const Options& options, ProgramEntry entry, WallClock& clock,
          const SerialEndpointsResult& endpoints, SignalPipe& signals) {
  PcSettings settings;
  settings.monochrome = options.monochrome;
  settings.command_tail = options.CommandTail();
  settings.serial_lines = endpoints.lines;
  settings.serial_line_names = endpoints.Names();
  settings.com_irq_lines = options.com_irq_lines;
  settings.program_options = options.ProgramOptions();
  // The PC holds its megabyte of memory: it lives on the heap.
  auto pc = std::make_unique<Pc>(clock, settings);
  // Like DOS's APPEND: the utility images are found there when the current directory has none.
  const std::string shared = SharedDataDirectory();
  if (!shared.empty()) pc->dos.files().AppendDirectory(shared.c_str());
  Terminal terminal(pc->bios, clock, options.quiet);
  pc->bios.SetDisplay(&terminal);
  pc->dos.SetConsole(&terminal);
  pc->pit.SetListener(&terminal);
  TerminalTitle title(stdout);
  pc->progress.SetListener(&title);
  SignalWatch watch{signals, terminal};
  if (signals.ok()) clock.AddSignalInput(signals.fd(), &OnSignal, &watch, signals.caught());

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
  title.Close();
  terminal.Close();
  if (signals.ok()) clock.RemoveInput(signals.fd());
  if (terminal.interrupted()) std::fputs("quiv: ended by Ctrl-C three times within a second\n", stderr);
  return exit_code;
}

}  // namespace

int RunOnTerminal(int argc, char** argv, ProgramEntry entry, Operator* scripted) {
  const OptionsResult parsed = ParseOptions(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(parsed.Error().size()), parsed.Error().data());
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.help) return PrintAndExit(UsageText());
  if (options.version) return PrintAndExit("quiv " QUIV_VERSION "\n");
  if (options.Scripted()) {
    if (scripted == nullptr) {
      std::fputs("quiv: this program takes no script\n", stderr);
      return kExitUsage;
    }
    return RunHeadless(options, entry, *scripted);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // From here on a signal ends the program in order, the devices put back.
  SignalPipe signals(CaughtSignals().All());
  // A port that cannot be had is said while the terminal is still the shell's.
  WallClock clock;
  auto endpoints = std::make_unique<SerialEndpoints>();
  const SerialEndpointsResult opened = OpenSerialEndpoints(options.com_endpoints, clock, *endpoints);
  if (!opened.ok) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(opened.Error().size()), opened.Error().data());
    return kExitUsage;
  }
  for (const auto& note : opened.notes) {
    if (note[0] != '\0') std::fprintf(stderr, "%s\n", note.data());
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    endpoints->Close();
    std::fputs("quiv: needs a terminal on its standard input and output\n", stderr);
    return kExitUsage;
  }
  if (const std::string_view unusable = Terminal::Unusable(); !unusable.empty()) {
    endpoints->Close();
    std::fprintf(stderr, "quiv: %.*s\n", static_cast<int>(unusable.size()), unusable.data());
    return kExitUsage;
  }
  std::optional<BoardScreen> screen;
  if (options.console_screen != nullptr) {
    screen.emplace(*endpoints, clock, options.console_screen);
    if (const char* failed = screen->Start()) {
      endpoints->Close();
      std::fprintf(stderr, "quiv: --console-screen=%s: %s\n", options.console_screen, failed);
      return kExitUsage;
    }
  }
  const int exit_code = RunPc(options, entry, clock, opened, signals);
  if (screen.has_value() && screen->failure() != nullptr) {
    std::fprintf(stderr, "quiv: --console-screen=%s: %s\n", options.console_screen, screen->failure());
  }
  screen.reset();
  endpoints->Close();
  return exit_code;
}

}  // namespace platform
