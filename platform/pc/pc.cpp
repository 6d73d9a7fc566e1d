/*
 * Settles a display name for each COM line when the Pc is built, finds it again by port base, and
 * turns a program's return or ProgramTerminated into an exit code.
 */
#include "platform/pc/pc.h"

namespace platform {

std::string_view Pc::SerialLineName(uint16_t base) const {
  for (std::size_t i = 0; i < kComPorts.size(); ++i) {
    if (kComPorts[i].base != base) continue;
    return serial_line_names_[i];
  }
  return {};
}

std::array<std::string_view, 4> Pc::NamesOf(const PcSettings& settings) {
  // These views copy no text, so the names given must outlive the Pc.
  std::array<std::string_view, 4> names = settings.serial_line_names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) names[i] = settings.serial_lines[i] != nullptr ? "a serial line" : "nothing";
  }
  return names;
}

int RunProgram(Pc& pc, ProgramEntry entry) {
  try {
    entry(pc);
  } catch (const ProgramTerminated& end) {
    return end.exit_code;
  }
  // A program that returns without terminating ends as DOS would end it.
  return 0;
}

}  // namespace platform
