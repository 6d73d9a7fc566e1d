#include "shell/quiv.h"

#include <memory>

#include "console/main_screen.h"

namespace shell {
namespace {

constexpr uint16_t kStartupPauseTicks = 20;

// Two lines, each ended by CR LF, and the '$' that ends a DOS string.
constexpr char kBanner[] =
    "quiv " QUIV_VERSION ", host for the QUIV game-development debugger board.\r\n"
    "Press Esc at the main screen to end the program.\r\n"
    "$";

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
      graphics_({screen_, prompt_, keyboard_, beeper_, ticks_, serial_, protocol_, files_, images_}),
      modes_{screen_, graphics_},
      status_(protocol_, modes_),
      function_keys_(screen_, prompt_, protocol_, images_, status_) {}

void Quiv::Run() {
  Startup();
  MainLoop();
}

void Quiv::Startup() {
  ports_ = ParseCommandTail(pc_.dos.CommandTail());
  ticks_.InstallTickHook();
  pc_.dos.PrintString(kBanner);
  ticks_.Delay(kStartupPauseTicks);
  serial_.SerialOpen(ports_.SelectedPort, ports_.SelectedIrq);
  screen_.SetVideoMode();
  console::DrawMainScreen(screen_);
}

void Quiv::MainLoop() {
  for (;;) {
    status_.RefreshStatus();
    if (!keyboard_.KeyWaiting()) continue;
    // Keys typed ahead are all handled before the board is polled again.
    do {
      const uint16_t key = keyboard_.ReadKey();
      if (console::IsEscapeKey(key)) Shutdown();
      if (!function_keys_.Dispatch(key)) status_.CurrentEntry->key_handler(modes_, key);
    } while (keyboard_.KeyWaiting());
  }
}

void Quiv::Shutdown() {
  serial_.SerialClose();
  ticks_.RemoveTickHook();
  screen_.SetCursor(console::Pos(24, 0));
  pc_.dos.Terminate(0);
}

void QuivProgram(platform::Pc& pc) {
  // All of the program's state, made once at start-up.
  auto quiv = std::make_unique<Quiv>(pc);
  quiv->Run();
}

}  // namespace shell
