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

#include "platform/serial/board_screen.h"
#include "platform/serial/serial_endpoints.h"
#include "platform/options.h"
#include "platform/host/signal_pipe.h"
#include "platform/terminal/terminal.h"
#include "platform/host/wall_clock.h"

namespace platform {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitInternalError = 70;

struct SignalWatch {
  SignalPipe& signals;
  Terminal& terminal;
};

// Every signal from outside whose default action ends the process (kill, the
// terminal, a timer, a limit): caught, so that the program ends as by SIGTERM
// with the terminal and the serial devices put back, and exit code 128 + its
// number. SIGWINCH rides along for the resize. SIGQUIT, which is asked for a
// core dump, and the signals of a fault go through the fatal-signal rescue
// instead. SIGPIPE and SIGXFSZ are ignored: a vanished peer ends nothing, and
// a save past the file size limit fails as on a full disk.
struct SignalList {
  std::array<int, SignalPipe::kMaxSignals> numbers{};
  std::size_t count = 0;
  void Add(int number) {
    if (count < numbers.size()) numbers[count++] = number;
  }
  std::span<const int> All() const { return {numbers.data(), count}; }
};

SignalList CaughtSignals() {
  SignalList list;
  for (int number : {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                     SIGIO, SIGXCPU}) {
    list.Add(number);
  }
#ifdef SIGPWR
  list.Add(SIGPWR);
#endif
#ifdef SIGSTKFLT
  list.Add(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) list.Add(number);
#endif
  return list;
}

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

// quiv's share/quiv directory beside its bin directory, where the build and the
// install put the utility images; empty when the program cannot tell where it is.
std::string SharedDataDirectory() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  std::string executable(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = executable.rfind('/');
  if (slash == std::string::npos) return {};
  return executable.substr(0, slash) + "/../share/quiv";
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
  terminal.Close();
  if (signals.ok()) clock.RemoveInput(signals.fd());
  if (terminal.interrupted()) std::fputs("quiv: ended by Ctrl-C three times within a second\n", stderr);
  return exit_code;
}

}  // namespace

int RunOnTerminal(int argc, char** argv, ProgramEntry entry) {
  const OptionsResult parsed = ParseOptions(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(parsed.Error().size()), parsed.Error().data());
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.help) return PrintAndExit(UsageText());
  if (options.version) return PrintAndExit("quiv " QUIV_VERSION "\n");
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
