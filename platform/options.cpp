#include "platform/options.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

struct OptionRow {
  std::string_view name;
  bool Options::*flag;  // an option without a value sets this
  int com_port;         // an option with a value: the COM port (1-4) it configures
};

constexpr OptionRow kOptionTable[] = {
    {"--help", &Options::help, 0},
    {"--version", &Options::version, 0},
    {"--mono", &Options::monochrome, 0},
    {"--quiet", &Options::quiet, 0},
    {"--com1", nullptr, 1},
    {"--com2", nullptr, 2},
    {"--com3", nullptr, 3},
    {"--com4", nullptr, 4},
};

constexpr std::string_view kUsage =
    "Usage: quiv [OPTION]... [--] [PORT [IRQ]]\n"
    "The PC-side host of the QUIV debugger board.\n"
    "\n"
    "  PORT          1-4: the board is on COM1-COM4 (default 1)\n"
    "  IRQ           0-7: the UART's interrupt line (default 4 for COM1 and COM3,\n"
    "                3 for COM2 and COM4)\n"
    "  --mono        the PC has a monochrome display (video mode 7)\n"
    "  --quiet       the speaker stays silent (no terminal bell)\n"
    "  --comN=WHERE  what stands behind COMN, N 1-4: sim, the built-in simulated\n"
    "                board (the default); a serial device such as /dev/ttyUSB0;\n"
    "                or tcp:HOST:PORT, a network serial bridge\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Keys: F1 debug monitor, F2 paging on/off, F3 graphics editor, F4 sound tool,\n"
    "F5 load video memory, F6 load program memory; Esc or Ctrl-C ends quiv.\n"
    "The terminal must be at least 80 columns by 25 rows.\n";

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptionTable) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

OptionsResult Failure(const char* format, std::string_view word) {
  OptionsResult result;
  std::snprintf(result.error.data(), result.error.size(), format, static_cast<int>(word.size()),
                word.data());
  return result;
}

// Appends the words as DOS lays out a command tail: each after a blank.
void BuildTail(Options& options, const char* const* words, int count) {
  for (int i = 0; i < count; ++i) {
    for (std::string_view piece : {std::string_view(" "), std::string_view(words[i])}) {
      const std::size_t room = Options::kTailCapacity - options.tail_length;
      const std::size_t n = std::min(room, piece.size());
      std::copy_n(piece.data(), n, options.tail.data() + options.tail_length);
      options.tail_length += n;
    }
  }
}

}  // namespace

OptionsResult ParseOptions(int argc, const char* const* argv) {
  OptionsResult result;
  Options& options = result.options;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (!word.starts_with("--")) break;
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const OptionRow* row = FindOption(name);
    if (row == nullptr) return Failure("quiv: unknown option '%.*s' (try --help)", name);
    if (row->flag != nullptr) {
      if (equals != std::string_view::npos) {
        return Failure("quiv: option '%.*s' takes no value (try --help)", name);
      }
      options.*(row->flag) = true;
    } else {
      if (equals == std::string_view::npos || equals + 1 == word.size()) {
        return Failure("quiv: option '%.*s' needs a value, as in --com1=sim (try --help)", name);
      }
      options.com_endpoints[row->com_port - 1] = word.substr(equals + 1);
    }
  }
  BuildTail(options, argv + i, argc - i);
  result.ok = true;
  return result;
}

std::string_view UsageText() { return kUsage; }

}  // namespace platform
