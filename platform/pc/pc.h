// The PC the program runs on: processor, interrupt controller, timer and
// speaker, BIOS and DOS. The same PC runs in virtual time (tests, the
// simulated board) and in wall-clock time (a real terminal).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "platform/pc/bios.h"
#include "platform/hardware/clock.h"
#include "platform/pc/dos.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/pic8259.h"
#include "platform/hardware/pit8253.h"
#include "platform/pc/progress.h"
#include "platform/hardware/serial_line.h"
#include "platform/hardware/uart8250.h"

namespace platform {

struct PcSettings {
  bool monochrome = false;        // the BIOS reports mode 7
  std::string_view command_tail;  // as DOS hands it to the program
  const char* current_directory = ".";  // the host directory DOS starts in
  // What stands behind COM1-COM4; null is a cable to nothing.
  std::array<SerialLine*, 4> serial_lines{};
  // The same in a few words, as an emulator's settings would show it
  // ("the built-in simulated board", "/dev/ttyUSB0"); empty: "nothing", or
  // "a serial line" when there is one.
  std::array<std::string_view, 4> serial_line_names{};
  // The interrupt line each COM port's card is jumpered to; 0: the usual one.
  std::array<int, 4> com_irq_lines{};
  // The program's own options beside its command tail, as given ("--symbols=FILE").
  std::span<const std::string_view> program_options;
};

// Where COM port `index` (0 is COM1) sits and the line its card drives.
constexpr ComPortWiring WiringOf(const PcSettings& settings, int index) {
  const int line = settings.com_irq_lines[index];
  return {kComPorts[index].base, line != 0 ? line : kComPorts[index].irq_line};
}

class Pc {
 public:
  Pc(Clock& clock, const PcSettings& settings)
      : machine(clock),
        pic(machine),
        pit(machine, pic),
        uarts{{{machine, pic, WiringOf(settings, 0), settings.serial_lines[0]},
               {machine, pic, WiringOf(settings, 1), settings.serial_lines[1]},
               {machine, pic, WiringOf(settings, 2), settings.serial_lines[2]},
               {machine, pic, WiringOf(settings, 3), settings.serial_lines[3]}}},
        bios(machine, settings.monochrome ? 7 : 3),
        dos(machine, settings.command_tail, settings.current_directory, settings.program_options),
        serial_line_names_(NamesOf(settings)) {}
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Machine machine;
  Pic8259 pic;
  Pit8253 pit;
  std::array<Uart8250, 4> uarts;  // COM1-COM4, uarts[0] is COM1
  Bios bios;
  Dos dos;
  Progress progress;  // of long work, shown outside the screen

  // What stands behind the UART at `base`, in a few words, for the program's
  // sign-on banner, so that its user knows whether real hardware is on the
  // line; empty when no UART sits there.
  std::string_view SerialLineName(uint16_t base) const;

 private:
  static std::array<std::string_view, 4> NamesOf(const PcSettings& settings);

  std::array<std::string_view, 4> serial_line_names_;
};

// The program that runs on the PC: it ends through Dos::Terminate.
using ProgramEntry = void (*)(Pc& pc);

// Runs the program to its end and returns its exit code.
int RunProgram(Pc& pc, ProgramEntry entry);

}  // namespace platform
