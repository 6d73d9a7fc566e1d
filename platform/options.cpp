/*
 * Turns the program's arguments into an Options value or a one-line error. ParseOptions walks the
 * words once: a word starting with "-" goes to ParseOption, which finds its row in kOptionTable
 * and lets the row's kind decide which field takes the value, while other words are copied into
 * the tail. The first mistake ends the walk. Apart from the tail, the text fields are views or
 * pointers into argv, so the argument strings must outlive the Options.
 */
#include "platform/options.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/quoted_word.h"

namespace platform {
namespace {

enum class OptionKind : uint8_t {
  kFlag,      // no value: sets `flag`
  kEndpoint,  // =WHERE: what stands behind COM `com_port`
  kIrqLine,   // =LINE: the interrupt line COM `com_port` is wired to
  kFile,      // =FILE: sets `file`
  kProgram,   // =VALUE: the program's own, handed to it as given
  kPicture,   // =FILE.png: where the simulated console's picture is kept
};

struct OptionRow {
  std::string_view name;
  OptionKind kind;
  bool Options::*flag;
  // Counted from 1 while the arrays in Options start at 0, so ParseOption subtracts one: --com2
  // fills com_endpoints[1]. Rows whose kind uses no port hold 0.
  int com_port;  // 1-4
  std::string_view Options::*file = nullptr;
};

// Names are compared whole, so --com1 and --com1-irq can stand in any order. kUsage is separate
// text: a new row does not show up in --help until it is described there too.
constexpr OptionRow kOptionTable[] = {
    {"--help", OptionKind::kFlag, &Options::help, 0},
    {"-h", OptionKind::kFlag, &Options::help, 0},
    {"--version", OptionKind::kFlag, &Options::version, 0},
    {"--mono", OptionKind::kFlag, &Options::monochrome, 0},
    {"--quiet", OptionKind::kFlag, &Options::quiet, 0},
    {"--com1", OptionKind::kEndpoint, nullptr, 1},
    {"--com2", OptionKind::kEndpoint, nullptr, 2},
    {"--com3", OptionKind::kEndpoint, nullptr, 3},
    {"--com4", OptionKind::kEndpoint, nullptr, 4},
    {"--script", OptionKind::kFile, nullptr, 0, &Options::script},
    {"--load", OptionKind::kFile, nullptr, 0, &Options::load},
    {"--com1-irq", OptionKind::kIrqLine, nullptr, 1},
    {"--com2-irq", OptionKind::kIrqLine, nullptr, 2},
    {"--com3-irq", OptionKind::kIrqLine, nullptr, 3},
    {"--com4-irq", OptionKind::kIrqLine, nullptr, 4},
    {"--symbols", OptionKind::kProgram, nullptr, 0},
    {"--console-screen", OptionKind::kPicture, nullptr, 0},
};

constexpr std::string_view kUsage =
    "Usage: quiv [OPTION]... [PORT [IRQ]]\n"
    "The PC-side host of the QUIV debugger board.\n"
    "\n"
    "  PORT            1-4: the board is on COM1-COM4 (default 1)\n"
    "  IRQ             3-7: the interrupt line the program drives the UART on\n"
    "                  (default 4 for COM1 and COM3, 3 for COM2 and COM4)\n"
    "  --comN=WHERE    what stands behind COMN, N 1-4: sim, the built-in simulated\n"
    "                  board (the default); a serial device such as /dev/ttyUSB0;\n"
    "                  or tcp:HOST:PORT, a network serial bridge\n"
    "  --comN-irq=LINE the interrupt line COMN's card is jumpered to, 3-7 (as\n"
    "                  usual: 4 for COM1 and COM3, 3 for COM2 and COM4)\n"
    "  --mono          the PC has a monochrome display (video mode 7)\n"
    "  --quiet         the speaker stays silent (no terminal bell)\n"
    "  --script=FILE   runs the script FILE (- for standard input) without a\n"
    "                  terminal: exit 0 when every line succeeded, 1 at the first\n"
    "                  that failed, 2 for a script quiv cannot run\n"
    "  --load=FILE     loads the program image FILE as F6 does, without a terminal\n"
    "  --symbols=FILE  ld65's label file (-Ln) or debug information (--dbgfile)\n"
    "                  for the debugger; may be given more than once\n"
    "  --console-screen=FILE.png\n"
    "                  the built-in simulated board's console picture (256x240),\n"
    "                  written to FILE.png once a second, each replacing the last\n"
    "  -h, --help      show this text and exit\n"
    "  --version       show the version and exit\n"
    "  --              every word after it is PORT or IRQ, not an option\n"
    "\n"
    "Options may stand anywhere. Example: quiv --com3-irq=5 --com3=/dev/ttyUSB0 3 5\n"
    "Keys: F1 debug monitor, F2 paging on/off, F3 graphics editor, F4 sound tool,\n"
    "F5 load video memory, F6 load program memory; Esc or Ctrl-C ends quiv at the\n"
    "main screen; Ctrl-C three times within a second ends it at any moment.\n"
    "The terminal must be at least 80 columns by 25 rows.\n";

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptionTable) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// `format` takes the quoted word as "%.*s%s".
OptionsResult Failure(const char* format, std::string_view word) {
  OptionsResult result;
  const QuotedWord quoted = Quote(word);
  std::snprintf(result.error.data(), result.error.size(), format, quoted.length, quoted.data,
                quoted.ellipsis);
  return result;
}

// Appends a word as DOS lays out a command tail: after a blank.
void AppendToTail(Options& options, std::string_view word) {
  // Each piece is clipped to the room left, so tail_length cannot pass kTailCapacity, and what no
  // longer fits is dropped without an error. After " 1" there is room for 124 characters; the next
  // blank takes one, and a word of 200 keeps its first 123.
  for (std::string_view piece : {std::string_view(" "), word}) {
    const std::size_t room = Options::kTailCapacity - options.tail_length;
    const std::size_t n = std::min(room, piece.size());
    std::copy_n(piece.data(), n, options.tail.data() + options.tail_length);
    options.tail_length += n;
  }
}

bool ParseIrqLine(std::string_view value, int& line) {
  // The length test comes first, so an empty value is refused before value[0] is read; "55" fails
  // on length, "2" on range. `line` is written only on success.
  if (value.size() != 1 || value[0] < '0' + Options::kLowestWiredIrq ||
      value[0] > '0' + Options::kHighestWiredIrq) {
    return false;
  }
  line = value[0] - '0';
  return true;
}

// One word that starts with "-"; an empty result is success.
OptionsResult ParseOption(std::string_view word, Options& options) {
  // Splits at the first '=', so a value may itself contain more of them. Without one, `equals` is
  // npos and substr keeps the whole word as the name.
  const std::size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals);
  const OptionRow* row = FindOption(name);
  if (row == nullptr) return Failure("quiv: unknown option '%.*s%s' (try --help)", name);
  // Tells "--mono=" from "--mono": a flag refuses even an empty value, while the other kinds treat
  // a missing and an empty value alike.
  const bool has_value = equals != std::string_view::npos;
  const std::string_view value = has_value ? word.substr(equals + 1) : std::string_view();
  switch (row->kind) {
    case OptionKind::kFlag:
      if (has_value) return Failure("quiv: option '%.*s%s' takes no value (try --help)", name);
      options.*(row->flag) = true;
      break;
    case OptionKind::kEndpoint:
      if (value.empty()) {
        return Failure("quiv: option '%.*s%s' needs a value, as in --com1=sim (try --help)", name);
      }
      options.com_endpoints[row->com_port - 1] = value;
      break;
    case OptionKind::kFile:
      if (value.empty()) return Failure("quiv: option '%.*s%s' needs a file name (try --help)", name);
      options.*(row->file) = value;
      break;
    case OptionKind::kIrqLine:
      if (!ParseIrqLine(value, options.com_irq_lines[row->com_port - 1])) {
        return Failure("quiv: option '%.*s%s' needs an interrupt line 3-7, as in --com3-irq=5", name);
      }
      break;
    case OptionKind::kProgram:
      if (value.empty()) return Failure("quiv: option '%.*s%s' needs a value, as in --symbols=game.dbg", name);
      // Tested before the write below: 16 such options fit, and the 17th is an error rather than a
      // write past the array.
      if (options.program_option_count == Options::kMaxProgramOptions) {
        return Failure("quiv: option '%.*s%s' is given too often", name);
      }
      options.program_options[options.program_option_count++] = word;
      break;
    case OptionKind::kPicture:
      if (value.empty()) {
        return Failure("quiv: option '%.*s%s' needs a file, as in --console-screen=console.png", name);
      }
      // Usable as a C string because `value` runs up to the terminating null of its argument; a
      // view that stopped earlier would bring the text behind it along.
      options.console_screen = value.data();  // the argument's rest, to its end
      break;
  }
  OptionsResult result;
  result.ok = true;
  return result;
}

}  // namespace

OptionsResult ParseOptions(int argc, const char* const* argv) {
  OptionsResult result;
  Options& options = result.options;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // Only the first "--" is swallowed; once options_ended is set, another one goes to the tail
    // like any other word.
    if (!options_ended && word == "--") {
      options_ended = true;
    } else if (!options_ended && word.starts_with('-')) {
      // Settings are written straight into `options`; `parsed` carries only the verdict. On a
      // mistake it is returned as it is, with default options, so earlier settings do not reach
      // the caller: "--help --frob" gives the error with `help` false.
      const OptionsResult parsed = ParseOption(word, options);
      if (!parsed.ok) return parsed;
    } else {
      AppendToTail(options, word);
    }
  }
  // Waits until the walk is over, since the two options may come in either order.
  if (!options.script.empty() && !options.load.empty()) {
    return Failure("quiv: '%.*s%s' and --load cannot be used together (try --help)", "--script");
  }
  result.ok = true;
  return result;
}

std::string_view UsageText() { return kUsage; }

}  // namespace platform
