// The line is paced by the board itself: bytes go out when the board's UART
// would have finished sending them, and the program sleeps in ppoll() until
// the next one is due or input arrives. The console behind the board catches
// up at every byte; while its processor runs a program it also catches up in
// slices of kRunSlice, so that what it does shows on the terminal in time.

#include "board/program/serve.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "board/board.h"
#include "board/program/console_screen.h"
#include "board/program/ending_signals.h"
#include "board/program/far_end.h"
#include "board/program/pty_link.h"
#include "board/program/system_calls.h"

namespace board_program {
namespace {

using board::Board;
using board::kMillisecond;
using board::kNever;
using board::Nanos;

// While nobody holds the line's far end, look for a new one this often.
constexpr Nanos kReconnectPoll = 100 * kMillisecond;
// A running program catches up this often when the PC asks nothing.
constexpr Nanos kRunSlice = 10 * kMillisecond;

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_report = 0;
volatile sig_atomic_t g_reset = 0;
void OnStopSignal(int) { g_stop = 1; }
void OnReportSignal(int) { g_report = 1; }
void OnResetSignal(int) { g_reset = 1; }

// The signals quiv-board answers, with every stop signal of ending_signals.h.
// They are blocked but while it waits in ppoll(), so that the wait is the one
// place where one lands.
struct HandledSignal {
  int number;
  void (*handler)(int);
};
constexpr HandledSignal kHandledSignals[] = {
    {SIGUSR1, OnReportSignal},
    {SIGUSR2, OnResetSignal},
};

// Takes the signal with `handler`: blocked but in the wait.
void Answer(int number, void (*handler)(int), sigset_t& blocked, sigset_t& while_waiting) {
  sigaddset(&blocked, number);
  sigdelset(&while_waiting, number);
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

// What takes the console after a reset, by board::Occupant.
constexpr std::array<const char*, board::kOccupantCount> kTakesTheConsole = {
    "nothing runs",
    "the debug monitor takes the console, the program held at %04X",
    "the program takes the console",
    "the graphics editor takes the console",
    "the sound tool takes the console",
};

// One line for each thing the console did.
void PrintEvent(const board::ConsoleEvent& event) {
  char what[96];
  switch (event.kind) {
    case board::ConsoleEventKind::kReset: {
      const int length = std::snprintf(what, sizeof what, "reset with status %02X: ", event.status);
      std::snprintf(what + length, sizeof what - static_cast<size_t>(length),
                    kTakesTheConsole[static_cast<size_t>(event.occupant)], event.address);
      break;
    }
    case board::ConsoleEventKind::kProgramRunning:
      std::snprintf(what, sizeof what, "the program runs from %04X", event.address);
      break;
    case board::ConsoleEventKind::kStoppedAtBreak:
      std::snprintf(what, sizeof what, "the program stopped at the BRK at %04X", event.address);
      break;
    case board::ConsoleEventKind::kUndocumentedOpcode:
      std::snprintf(what, sizeof what, "the processor stopped at the undocumented opcode %02X at %04X",
                    event.opcode, event.address);
      break;
  }
  std::printf("quiv-board: %.1f s: %s\n", static_cast<double>(event.at) / 1e9, what);
}

// What the lines typed on the terminal ask for.
struct Keys {
  int resets = 0;
  int pictures = 0;
};

// Every line typed on the terminal presses the reset button once, but a
// line "s", which writes the console's picture. The terminal stays as it is
// (a line at a time, echoed), and only a terminal is watched; its end leaves
// the button to SIGUSR2.
class ResetKey {
 public:
  bool WaitOn(pollfd& wait) const {
    if (fd_ < 0) return false;
    wait = {fd_, POLLIN, 0};
    return true;
  }
  // After the wait said there is input: the lines in it. A line-at-a-time
  // terminal gives what was typed without blocking.
  Keys Lines() {
    char buffer[256];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    Keys keys;
    if (count <= 0) {
      if (count == 0 || errno != EINTR) fd_ = -1;
      return keys;
    }
    const std::string_view typed(buffer, static_cast<size_t>(count));
    for (size_t start = 0, end = 0; (end = typed.find('\n', start)) != std::string_view::npos; start = end + 1) {
      const std::string_view line = typed.substr(start, end - start);
      ++(line == "s" || line == "s\r" ? keys.pictures : keys.resets);
    }
    return keys;
  }

 private:
  int fd_ = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
};

}  // namespace

int Serve(const Options& options) {
  signal(SIGPIPE, SIG_IGN);
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  sigset_t while_waiting = blocked;
  for (const HandledSignal& each : kHandledSignals) Answer(each.number, each.handler, blocked, while_waiting);
  ForEachStopSignal([&](int number) { Answer(number, OnStopSignal, blocked, while_waiting); });
  sigprocmask(SIG_SETMASK, &blocked, nullptr);

  auto the_board = std::make_unique<Board>();
  Board& board = *the_board;
  board.set_status(options.status);
  board.faults().silent = options.silent;
  // The first picture at once: a file that cannot be written is said before anything is served.
  ConsoleScreen screen(options.screen);
  if (!screen.Ask(board.console(), 0)) return 2;

  FarEnd line;
  board::PtyLink link;
  if (options.tcp) {
    line.Listen(options.port);
  } else {
    const char* pty = line.OpenPty();
    if (!options.link.empty()) {
      const std::string_view refused = link.Make(options.link, pty);
      if (!refused.empty()) {
        std::fprintf(stderr, "quiv-board: --link=%.*s: %.*s\n", static_cast<int>(options.link.size()),
                     options.link.data(), static_cast<int>(refused.size()), refused.data());
        return 2;
      }
      RemoveLinkOnCrash(link);
      std::printf("quiv-board: linked at %.*s\n", static_cast<int>(options.link.size()), options.link.data());
      std::fflush(stdout);
    }
  }

  const Nanos start = MonotonicNow();
  auto now = [start] { return MonotonicNow() - start; };
  // A pty or a socket hands over a run of bytes at once; on the board's cable
  // each takes a character time, and the console's programs see them so.
  Nanos arrived = 0;
  auto deliver = [&](uint8_t byte, Nanos at) {
    arrived = std::max(at - start, arrived + board::kCharacterTime);
    board.Receive(byte, arrived);
  };

  // What the board did, for whoever measures the PC against it: on SIGUSR1 and at the end.
  auto report = [&] {
    const board::Counters& done = board.counters();
    std::fprintf(stderr,
                 "quiv-board: %.1f s, %u frames (%u status polls), %u blocks stored, %u refused, "
                 "%llu bytes in, %llu bytes out, %u editor requests served\n",
                 static_cast<double>(now()) / 1e9, done.frames_taken, done.frames_of(board::Command::kStatusPoll),
                 done.writes_stored, done.blocks_refused(), static_cast<unsigned long long>(done.bytes_received),
                 static_cast<unsigned long long>(done.bytes_sent), board.editor().counters().total_served());
  };
  ResetKey reset_key;
  while (g_stop == 0) {
    if (g_report != 0) {
      g_report = 0;
      report();
      screen.Ask(board.console(), now());
    }
    if (g_reset != 0) {
      g_reset = 0;
      board.PressReset(now());
    }
    board.CatchUp(now());
    screen.Service(board.console(), now());
    bool printed = false;
    for (board::ConsoleEvent event; board.console().TakeEvent(event); printed = true) PrintEvent(event);
    if (printed) std::fflush(stdout);
    while (board.NextSendTime() <= now()) line.Write(board.TakeSend());

    Nanos wake = std::min(board.NextSendTime(), board.console().NextEvent());
    if (board.console().running()) wake = std::min(wake, now() + kRunSlice);
    wake = std::min(wake, screen.NextWake());
    std::array<pollfd, 2> waits{};
    size_t count = 0;
    const bool line_waited = line.WaitOn(waits[count]);
    count += line_waited ? 1 : 0;
    if (!line_waited) wake = std::min(wake, now() + kReconnectPoll);
    const bool key_waited = reset_key.WaitOn(waits[count]);
    count += key_waited ? 1 : 0;
    const timespec timeout = ToTimespec(wake == kNever ? 0 : wake - now());
    const int ready = ppoll(waits.data(), count, wake == kNever ? nullptr : &timeout, &while_waiting);
    if (ready < 0) {
      if (errno == EINTR) continue;
      Fail("ppoll");
    }
    line.Service(waits[0], line_waited, deliver);
    if (key_waited && waits[count - 1].revents != 0) {
      const Keys keys = reset_key.Lines();
      for (int presses = keys.resets; presses > 0; --presses) board.PressReset(now());
      if (keys.pictures > 0 && !screen.enabled()) {
        std::fputs("quiv-board: no --screen=FILE.png to write the console's picture to\n", stderr);
      }
      if (keys.pictures > 0) screen.Ask(board.console(), now());
    }
  }
  report();
  return 0;
}

}  // namespace board_program
