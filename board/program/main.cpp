// quiv-board: the simulated debugger board served in wall time on a new
// pseudo-terminal, or on a TCP port, so that quiv can be tried and tested over
// real termios without the hardware.
//
// The line is paced by the board itself: bytes go out when the board's UART
// would have finished sending them, and the program sleeps in ppoll() until
// the next one is due or input arrives. The console behind the board catches
// up at every byte; while its processor runs a program it also catches up in
// slices of kRunSlice, so that what it does shows on the terminal in time.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "board/board.h"
#include "board/pty_link.h"

namespace {

using board::Board;
using board::kMillisecond;
using board::kNever;
using board::Nanos;

constexpr const char kUsage[] =
    "usage: quiv-board [--link=PATH | --tcp=PORT] [--status=HEX] [--silent] [--help]\n"
    "Serves the simulated debugger board at 9600 baud 8N2 until SIGINT or SIGTERM;\n"
    "SIGUSR1 and the end print what it served.\n"
    "  (default)      on a new pseudo-terminal, whose path it prints\n"
    "  --link=PATH    and a symbolic link to it at PATH, replaced by the next start\n"
    "                 and removed at the end, so that quiv --com1=PATH finds the\n"
    "                 board again by itself after a restart\n"
    "  --tcp=PORT     on 127.0.0.1:PORT instead, one client at a time (0: any free port)\n"
    "  --status=HEX   the status byte at power-on (default 00)\n"
    "  --silent       a board without power: it takes nothing and answers nothing\n"
    "  --help         this text\n"
    "\n"
    "The console's reset button: Enter on this terminal, or SIGUSR2. A load that\n"
    "sets the status (F1, F3, F4, F6) presses it by itself 50 ms later. After a\n"
    "reset the status byte says what takes the console: 80 the sound tool, 40 the\n"
    "graphics editor, 04 the debug monitor (the program held at its reset vector),\n"
    "20 the program from its reset vector. Each line printed says what it did.\n"
    "\n"
    "The console's processor, a 6502 at 1.789773 MHz, sees:\n"
    "  0000-07FF  its own 2 KB of RAM, mirrored up to 1FFF\n"
    "  2000-3FFF  the video chip's registers; video memory only through them\n"
    "  4000-7FFF  nothing (reads 00)\n"
    "  8000-FFFF  program memory bank 0 (0000-7FFF), bank 1 with paging on;\n"
    "             vectors at FFFA-FFFF, the debug mailbox at FFE0-FFF8\n"
    "A program image loads its code at bank 0, start S for address 8000+S, and\n"
    "its reset vector at bank 0, start 7FFC.\n"
    "\n"
    "After a reset with bit 6 (0x40) set and bit 7 clear, the console runs the\n"
    "graphics editor: it serves the editor mailbox at video memory 0x1FF0 a moment\n"
    "after each request, and keeps its graphics set where the set files have it: the\n"
    "name, the directory and the structures in program memory 0x0000-0x4FFF, the\n"
    "character sets in video memory 0x0000-0x1FFF. A memory that holds no set then\n"
    "gets an empty one.\n";

// While nobody holds the line's far end, look for a new one this often.
constexpr Nanos kReconnectPoll = 100 * kMillisecond;
// A running program catches up this often when the PC asks nothing.
constexpr Nanos kRunSlice = 10 * kMillisecond;

struct Options {
  std::string_view link;
  bool tcp = false;
  uint16_t port = 0;
  uint8_t status = 0;
  bool silent = false;
  bool help = false;
};

template <typename T>
bool ParseNumber(std::string_view text, int base, T& value) {
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data(), end, value, base);
  return error == std::errc{} && rest == end && !text.empty();
}

bool ParseOption(std::string_view arg, Options& options) {
  if (arg == "--help") {
    options.help = true;
  } else if (arg == "--silent") {
    options.silent = true;
  } else if (arg.starts_with("--link=")) {
    options.link = arg.substr(7);
    return !options.link.empty();
  } else if (arg.starts_with("--tcp=")) {
    options.tcp = true;
    return ParseNumber(arg.substr(6), 10, options.port);
  } else if (arg.starts_with("--status=")) {
    std::string_view hex = arg.substr(9);
    if (hex.starts_with("0x") || hex.starts_with("0X")) hex.remove_prefix(2);
    return ParseNumber(hex, 16, options.status);
  } else {
    return false;
  }
  return true;
}

// Null on success, else the word that is wrong.
const char* ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    if (!ParseOption(argv[i], options)) return argv[i];
  }
  return nullptr;
}

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_report = 0;
volatile sig_atomic_t g_reset = 0;
void OnStopSignal(int) { g_stop = 1; }
void OnReportSignal(int) { g_report = 1; }
void OnResetSignal(int) { g_reset = 1; }

// The signals quiv-board answers. They are blocked but while it waits in
// ppoll(), so that the wait is the one place where one lands.
struct HandledSignal {
  int number;
  void (*handler)(int);
};
constexpr HandledSignal kHandledSignals[] = {
    {SIGINT, OnStopSignal},
    {SIGTERM, OnStopSignal},
    {SIGUSR1, OnReportSignal},
    {SIGUSR2, OnResetSignal},
};

Nanos MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanos{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

timespec ToTimespec(Nanos span) {
  span = std::max<Nanos>(span, 0);
  return {static_cast<time_t>(span / 1'000'000'000), static_cast<long>(span % 1'000'000'000)};
}

void Fail(const char* what) {
  std::fprintf(stderr, "quiv-board: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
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

// Every line typed on the terminal presses the reset button once. The
// terminal stays as it is (a line at a time, echoed), and only a terminal is
// watched; its end leaves the button to SIGUSR2.
class ResetKey {
 public:
  bool WaitOn(pollfd& wait) const {
    if (fd_ < 0) return false;
    wait = {fd_, POLLIN, 0};
    return true;
  }
  // After the wait said there is input: the presses in it. A line-at-a-time
  // terminal gives what was typed without blocking.
  int Presses() {
    char buffer[256];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count <= 0) {
      if (count == 0 || errno != EINTR) fd_ = -1;
      return 0;
    }
    return static_cast<int>(std::count(buffer, buffer + count, '\n'));
  }

 private:
  int fd_ = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
};

// The far end of the board's cable: the master side of a pseudo-terminal, or a
// TCP client behind a listening socket.
class Line {
 public:
  // Opens the pseudo-terminal and prints where it is; returns its path.
  const char* OpenPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) Fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("grantpt/unlockpt");
    // Raw, so that the line discipline never echoes or translates the bytes
    // before the PC side sets its own mode.
    termios mode{};
    if (tcgetattr(master_, &mode) != 0) Fail("tcgetattr");
    cfmakeraw(&mode);
    mode.c_cflag |= CSTOPB | CLOCAL | CREAD;
    cfsetispeed(&mode, B9600);
    cfsetospeed(&mode, B9600);
    if (tcsetattr(master_, TCSANOW, &mode) != 0) Fail("tcsetattr");
    if (!SetNonBlocking(master_)) Fail("fcntl");
    const char* name = ptsname(master_);
    if (name == nullptr) Fail("ptsname");
    std::printf("quiv-board: serving on %s\n", name);
    std::fflush(stdout);
    peer_ = master_;
    return name;
  }

  // Listens on 127.0.0.1:port and prints the port it got.
  void Listen(uint16_t port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) Fail("socket");
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      Fail("bind");
    }
    if (listen(listener_, 1) != 0) Fail("listen");
    socklen_t length = sizeof address;
    if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Fail("getsockname");
    }
    std::printf("quiv-board: listening on 127.0.0.1:%u\n", unsigned{ntohs(address.sin_port)});
    std::fflush(stdout);
  }

  // The descriptor and events to wait on now, or false when the line can only
  // be looked at again after a while (a pty whose far end is closed reports a
  // hang-up at once and for as long as it stays closed).
  bool WaitOn(pollfd& wait) const {
    if (master_ >= 0) {
      if (hung_up_) return false;
      wait = {master_, POLLIN, 0};
    } else {
      wait = {peer_ >= 0 ? peer_ : listener_, POLLIN, 0};
    }
    return true;
  }

  // After the wait: takes what came in, and whoever connected or went away.
  template <typename Deliver>
  void Service(const pollfd& waited, bool was_waited, Deliver deliver) {
    if (master_ >= 0 && hung_up_) {
      pollfd probe{master_, POLLIN, 0};
      if (poll(&probe, 1, 0) < 0 || (probe.revents & POLLHUP) != 0) return;
      hung_up_ = false;
    }
    if (!was_waited || waited.revents == 0) return;
    if (waited.fd == listener_) {
      Accept();
      return;
    }
    ReadAll(deliver);
  }

  // A byte for the far end; lost when nobody is there or the far end does not
  // read (the real line has no flow control either).
  void Write(uint8_t byte) {
    if (peer_ < 0 || hung_up_) return;
    const ssize_t written =
        master_ >= 0 ? write(peer_, &byte, 1) : send(peer_, &byte, 1, MSG_NOSIGNAL);
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) GoneAway();
  }

 private:
  void Accept() {
    peer_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer_ < 0) return;
    const int yes = 1;
    setsockopt(peer_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  }

  template <typename Deliver>
  void ReadAll(Deliver deliver) {
    uint8_t buffer[256];
    for (;;) {
      const ssize_t count = read(peer_, buffer, sizeof buffer);
      if (count > 0) {
        const Nanos now = MonotonicNow();
        for (ssize_t i = 0; i < count; ++i) deliver(buffer[i], now);
        continue;
      }
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      GoneAway();  // end of file, or EIO from a pty without a slave
      return;
    }
  }

  void GoneAway() {
    if (master_ >= 0) {
      hung_up_ = true;
    } else {
      close(peer_);
      peer_ = -1;
    }
  }

  int master_ = -1;
  int listener_ = -1;
  int peer_ = -1;  // where bytes come from and go to: the master, or the client
  bool hung_up_ = false;
};

int Serve(const Options& options) {
  signal(SIGPIPE, SIG_IGN);
  sigset_t handled;
  sigemptyset(&handled);
  for (const HandledSignal& each : kHandledSignals) sigaddset(&handled, each.number);
  sigset_t while_waiting;
  sigprocmask(SIG_BLOCK, &handled, &while_waiting);
  for (const HandledSignal& each : kHandledSignals) {
    sigdelset(&while_waiting, each.number);
    struct sigaction action{};
    action.sa_handler = each.handler;
    sigemptyset(&action.sa_mask);
    sigaction(each.number, &action, nullptr);
  }

  auto the_board = std::make_unique<Board>();
  Board& board = *the_board;
  board.set_status(options.status);
  board.faults().silent = options.silent;

  Line line;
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
    }
    if (g_reset != 0) {
      g_reset = 0;
      board.PressReset(now());
    }
    board.CatchUp(now());
    bool printed = false;
    for (board::ConsoleEvent event; board.console().TakeEvent(event); printed = true) PrintEvent(event);
    if (printed) std::fflush(stdout);
    while (board.NextSendTime() <= now()) line.Write(board.TakeSend());

    Nanos wake = std::min(board.NextSendTime(), board.console().NextEvent());
    if (board.console().running()) wake = std::min(wake, now() + kRunSlice);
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
      for (int presses = reset_key.Presses(); presses > 0; --presses) board.PressReset(now());
    }
  }
  report();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const char* wrong = ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "quiv-board: bad option '%.60s%s' (try --help)\n", wrong, std::strlen(wrong) > 60 ? "..." : "");
    return 2;
  }
  if (options.tcp && !options.link.empty()) {
    std::fputs("quiv-board: --link goes with a pseudo-terminal, not with --tcp\n", stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Serve(options);
}
