// The program: start-up, the main loop and shutdown, and the subsystems they
// wire together.
#pragma once

#include "console/beeper.h"
#include "console/keyboard.h"
#include "console/prompt_line.h"
#include "console/screen.h"
#include "console/tick_timer.h"
#include "debugger/debugger.h"
#include "graphics/graphics_editor.h"
#include "link/board_protocol.h"
#include "link/file_record.h"
#include "link/memory_image.h"
#include "link/serial_port.h"
#include "platform/pc/pc.h"
#include "shell/command_tail.h"
#include "shell/function_keys.h"
#include "shell/operating_modes.h"
#include "shell/status_refresh.h"
#include "shell/symbol_files.h"

namespace shell {

class Quiv {
 public:
  explicit Quiv(platform::Pc& pc);
  Quiv(const Quiv&) = delete;
  Quiv& operator=(const Quiv&) = delete;

  // Start-up, then the main loop until Esc or Ctrl-Break ends the program.
  [[noreturn]] void Run();

  // The one way out, whatever ends the program (Esc, Ctrl-Break, a signal,
  // Ctrl-C three times): the program's bytes that breakpoints took are given
  // back while the board answers, the serial port and the tick are given
  // back, and the program ends with `exit_code`. `interrupted`: the end came
  // in the middle of the program's flow, perhaps of an exchange with the
  // board, which a resynchronisation ends before the bytes go back.
  [[noreturn]] void Shutdown(uint8_t exit_code, bool interrupted = false);
  // Whether Shutdown has begun: an end that comes while it runs ends at once.
  bool shutting_down() const { return shutting_down_; }

 private:
  void Startup();
  void PrintBanner();
  [[noreturn]] void MainLoop();

  platform::Pc& pc_;
  console::Screen screen_;
  console::Keyboard keyboard_;
  console::TickTimer ticks_;
  console::Beeper beeper_;
  board_link::SerialPort serial_;
  board_link::BoardProtocol protocol_;
  board_link::FileServices files_;
  board_link::MemoryImageFile images_;
  console::PromptLine prompt_;
  debugger::Debugger debugger_;
  graphics::GraphicsEditor graphics_;
  ModeContext modes_;
  StatusRefresh status_;
  SymbolFiles symbol_files_;
  FunctionKeys function_keys_;
  PortSelection ports_;
  bool shutting_down_ = false;
};

// The program's entry on a PC.
void QuivProgram(platform::Pc& pc);

}  // namespace shell
