// The command line of the program on a terminal. The PC's own settings are
// words starting with "-", in any position; the other words, in order, are
// the program's DOS command tail, built as DOS builds it: a blank, then the
// words joined by blanks, at most 126 characters. A lone "--" ends the
// settings: every word after it belongs to the tail.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace platform {

struct Options {
  static constexpr std::size_t kTailCapacity = 126;
  static constexpr int kComPorts = 4;
  // A card's jumper may put its UART on lines 3-7; 0-2 are the timer's, the
  // keyboard's and the cascade's.
  static constexpr int kLowestWiredIrq = 3;
  static constexpr int kHighestWiredIrq = 7;

  bool help = false;
  bool version = false;
  bool monochrome = false;  // the BIOS reports video mode 7
  bool quiet = false;       // the speaker does not ring the terminal's bell
  // Without a terminal: the script to run (--script=FILE, "-" for standard
  // input), or the one program image to load (--load=FILE). Empty: neither.
  std::string_view script{};
  std::string_view load{};
  bool Scripted() const { return !script.empty() || !load.empty(); }
  // --console-screen=FILE.png: the simulated board's console's picture, kept
  // in that file; null without it. Points into the program's arguments.
  const char* console_screen = nullptr;
  // What stands behind COM1-COM4 (--comN=WHERE), as given: "sim", a device
  // path or tcp:HOST:PORT. Empty: the default.
  std::array<std::string_view, kComPorts> com_endpoints{};
  // The interrupt line each COM port's UART is wired to (--comN-irq=LINE);
  // 0: the usual line of that port.
  std::array<int, kComPorts> com_irq_lines{};

  // The program's own options (--symbols=FILE), word for word as given, for
  // the program to read beside its command tail.
  static constexpr std::size_t kMaxProgramOptions = 16;
  std::array<std::string_view, kMaxProgramOptions> program_options{};
  std::size_t program_option_count = 0;
  std::span<const std::string_view> ProgramOptions() const { return {program_options.data(), program_option_count}; }

  std::array<char, kTailCapacity> tail{};
  std::size_t tail_length = 0;
  std::string_view CommandTail() const { return {tail.data(), tail_length}; }
};

struct OptionsResult {
  bool ok = false;
  Options options;
  // One line for stderr when !ok.
  std::array<char, 160> error{};
  std::string_view Error() const { return error.data(); }
};

OptionsResult ParseOptions(int argc, const char* const* argv);

// What --help prints.
std::string_view UsageText();

}  // namespace platform
