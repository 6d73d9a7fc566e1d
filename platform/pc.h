// The PC the program runs on: processor, interrupt controller, timer and
// speaker, BIOS and DOS. The same PC runs in virtual time (tests, the
// simulated board) and in wall-clock time (a real terminal).
#pragma once

#include <array>
#include <string_view>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/pic8259.h"
#include "platform/pit8253.h"
#include "platform/serial_line.h"
#include "platform/uart8250.h"

namespace platform {

struct PcSettings {
  bool monochrome = false;        // the BIOS reports mode 7
  std::string_view command_tail;  // as DOS hands it to the program
  const char* current_directory = ".";  // the host directory DOS starts in
  // What stands behind COM1-COM4; null is a cable to nothing.
  std::array<SerialLine*, 4> serial_lines{};
};

class Pc {
 public:
  Pc(Clock& clock, const PcSettings& settings)
      : machine(clock),
        pic(machine),
        pit(machine, pic),
        uarts{{{machine, pic, kComPorts[0], settings.serial_lines[0]},
               {machine, pic, kComPorts[1], settings.serial_lines[1]},
               {machine, pic, kComPorts[2], settings.serial_lines[2]},
               {machine, pic, kComPorts[3], settings.serial_lines[3]}}},
        bios(machine, settings.monochrome ? 7 : 3),
        dos(machine, settings.command_tail, settings.current_directory) {}
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Machine machine;
  Pic8259 pic;
  Pit8253 pit;
  std::array<Uart8250, 4> uarts;  // COM1-COM4, uarts[0] is COM1
  Bios bios;
  Dos dos;
};

// The program that runs on the PC: it ends through Dos::Terminate.
using ProgramEntry = void (*)(Pc& pc);

// Runs the program to its end and returns its exit code.
int RunProgram(Pc& pc, ProgramEntry entry);

}  // namespace platform
