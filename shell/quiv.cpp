#include "shell/quiv.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "console/main_screen.h"

namespace shell {
namespace {

constexpr uint16_t kStartupPauseTicks = 20;

// Two lines, each ended by CR LF, and the '$' that ends a DOS string. The
// second says what stands behind the selected port, so that a user always
// knows whether real hardware is on the line.
constexpr char kBannerFormat[] =
    "quiv " QUIV_VERSION ", host for the QUIV game-development debugger board.\r\n"
    "Board on COM%d (%Xh, IRQ %u): %s. Esc ends quiv.\r\n"
    "$";
constexpr std::size_t kLongestLineName = 64;

// The PC's words for what stands behind the port, as DOS can print them: no
// '$', which would end the text, and no control characters.
std::array<char, kLongestLineName + 4> PrintableName(std::string_view name) {
  std::array<char, kLongestLineName + 4> text{};
  const std::size_t length = std::min(name.size(), kLongestLineName);
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[i];
    text[i] = c == '$' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  if (length < name.size()) std::snprintf(text.data() + length, 4, "...");
  return text;
}

int ComNumberOf(uint16_t base) {
  for (std::size_t i = 0; i < ComPortTable.size(); ++i) {
    if (ComPortTable[i].base == base) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace

Quiv::Quiv(platform::Pc& pc)
    : pc_(pc),
      screen_(pc),
      keyboard_(pc),
      ticks_(pc),
      beeper_(pc, ticks_),
      serial_(pc, ticks_),
      protocol_(serial_),
      files_(pc.dos),
      images_(files_, protocol_),
      prompt_(screen_, keyboard_, beeper_),
      debugger_(screen_, protocol_, ticks_),
      graphics_({screen_, prompt_, keyboard_, beeper_, ticks_, serial_, protocol_, files_, images_}),
      modes_{screen_, debugger_, graphics_},
      status_(protocol_, modes_),
      symbol_files_(screen_, prompt_, debugger_, files_),
      function_keys_(screen_, prompt_, protocol_, files_, images_, status_, debugger_, symbol_files_) {
  images_.ReportProgressTo(&pc.progress);
  graphics_.directory().ReportProgressTo(&pc.progress);
}

void Quiv::Run() {
  Startup();
  MainLoop();
}

void Quiv::Startup() {
  ports_ = ParseCommandTail(pc_.dos.CommandTail());
  ticks_.InstallTickHook();
  PrintBanner();
  ticks_.Delay(kStartupPauseTicks);
  serial_.SerialOpen(ports_.SelectedPort, ports_.SelectedIrq);
  screen_.SetVideoMode();
  console::DrawMainScreen(screen_);
  symbol_files_.LoadGiven(pc_.dos.ProgramOptions());
}

void Quiv::PrintBanner() {
  std::array<char, 256> banner{};
  const auto name = PrintableName(pc_.SerialLineName(ports_.SelectedPort));
  std::snprintf(banner.data(), banner.size(), kBannerFormat, ComNumberOf(ports_.SelectedPort),
                unsigned{ports_.SelectedPort}, unsigned{ports_.SelectedIrq}, name.data());
  pc_.dos.PrintString(banner.data());
}

void Quiv::MainLoop() {
  for (;;) {
    status_.RefreshStatus();
    if (!keyboard_.KeyWaiting()) continue;
    // Keys typed ahead are all handled before the board is polled again.
    do {
      const uint16_t key = keyboard_.ReadKey();
      if (console::IsEscapeKey(key)) Shutdown(0);
      if (!function_keys_.Dispatch(key)) status_.CurrentEntry->key_handler(modes_, key);
    } while (keyboard_.KeyWaiting());
  }
}

void Quiv::Shutdown(uint8_t exit_code, bool interrupted) {
  shutting_down_ = true;
  // A user's program is never left with stray BRKs.
  if (debugger_.HasBreakpoints()) {
    if (interrupted) protocol_.Resync();
    debugger_.RestoreBreakpoints();
  }
  serial_.SerialClose();
  ticks_.RemoveTickHook();
  // The cursor at the start of the bottom row, the function-key bar's.
  screen_.SetCursor(console::kPromptLine.top_left);
  pc_.dos.Terminate(exit_code);
}

void QuivProgram(platform::Pc& pc) {
  // All of the program's state, made once at start-up.
  auto quiv = std::make_unique<Quiv>(pc);
  try {
    quiv->Run();
  } catch (const platform::ProgramTerminated& end) {
    // A signal or Ctrl-C three times ended the program in a wait, somewhere
    // in its flow: it still takes the way out that Esc takes, with the exit
    // code the end asked for. The end Shutdown itself gives, or one that
    // comes while it runs, goes on at once.
    if (quiv->shutting_down()) throw;
    quiv->Shutdown(static_cast<uint8_t>(end.exit_code), true);
  }
}

}  // namespace shell
