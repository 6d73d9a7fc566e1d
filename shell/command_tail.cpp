/*
 * Turns the command tail into a UART address and interrupt line, falling back to COM1 or the
 * port's usual line.
 */
#include "shell/command_tail.h"

namespace shell {
namespace {

constexpr uint16_t kLowestFreeIrqLine = 3;
constexpr uint16_t kHighestIrqLine = 7;

}  // namespace

PortSelection ParseCommandTail(std::string_view tail) {
  PortSelection selection;
  if (tail.size() < 2) return selection;
  const char digit = tail[1];
  if (digit < '1' || digit > '4') return selection;
  const ComPort& port = ComPortTable[digit - '1'];
  selection.SelectedPort = port.base;
  selection.SelectedIrq = port.irq;
  if (tail.size() >= 4) {
    // '5' is 0x35 and gives 5; 'C' is 0x43 and gives 3, which passes too.
    const auto line = static_cast<uint16_t>(static_cast<unsigned char>(tail[3]) & 0x0F);
    if (line >= kLowestFreeIrqLine && line <= kHighestIrqLine) selection.SelectedIrq = line;
  }
  return selection;
}

}  // namespace shell
