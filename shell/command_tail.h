// The port digit and interrupt digit of the command tail: "quiv 2" is COM2,
// "quiv 3 5" is COM3 on interrupt line 5.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace shell {

struct ComPort {
  uint16_t base;  // I/O address of the UART
  uint16_t irq;   // interrupt request line
};

// COM1 to COM4, selected by the digits '1' to '4'.
inline constexpr std::array<ComPort, 4> ComPortTable = {{
    {0x3F8, 4},
    {0x2F8, 3},
    {0x3E8, 4},
    {0x2E8, 3},
}};

struct PortSelection {
  uint16_t SelectedPort = ComPortTable[0].base;
  uint16_t SelectedIrq = ComPortTable[0].irq;
};

// The 2nd character picks the row of ComPortTable; the low four bits of the 4th,
// if there is one, set the interrupt line. The 8259 has lines 0-7 only, and
// lines 0, 1 and 2 are the timer's, the keyboard's and the cascade's: taking
// one of their vectors would stop the PC. So a value of 0-2 or 8-15 keeps
// the table's line.
PortSelection ParseCommandTail(std::string_view tail);

}  // namespace shell
