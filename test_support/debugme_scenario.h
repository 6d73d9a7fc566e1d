// The debugger's scenarios with DEBUGME.PRG (tests/programs/debugme.s),
// assembled at build time with its debug information and label file: the
// program put into the console's program memory, the monitor holding it at
// its reset vector, and the names of the file given with --symbols.
//
//   8000 reset: SEI               800C JSR bump         801A patched: CLD
//   8001 LDX #FF                  800F LDA COUNTER      801B BRK 00
//   8003 TXS                      8011 CMP #03          801D JMP main
//   8004 main: LDA #00            8013 BNE loop         8020 bump: LDA TOTAL
//   8006 STA COUNTER (10)         8015 LDA #EA          8022 CLC
//   8008 STA TOTAL (11)           8017 STA patched      8023 ADC COUNTER
//   800A loop: INC COUNTER                              8025 STA TOTAL
//                                                       8027 RTS
#pragma once

#include <string>
#include <vector>

#include "test_support/debug_scenario.h"

namespace scenario {

inline std::string DebugmeFile(const std::string& name) { return std::string(QUIV_DEBUGME_DIR) + "/" + name; }

inline platform::SimulationSettings WithSymbols(std::vector<std::string> files) {
  platform::SimulationSettings settings;
  for (const std::string& file : files) settings.program_options.push_back("--symbols=" + file);
  return settings;
}

// Program memory as the processor sees it: bank 0 at 8000.
inline uint8_t& ProgramByte(platform::Simulation& sim, uint16_t address) {
  return sim.board().program_memory()[address - 0x8000];
}

struct DebugmeRun : DebugRun {
  explicit DebugmeRun(std::vector<std::string> symbol_files = {DebugmeFile("debugme.dbg")})
      : DebugRun(0x00, WithSymbols(std::move(symbol_files))) {
    // Each record of the image where its bank and start put it.
    const std::vector<uint8_t> image = ReadFile(DebugmeFile("DEBUGME.PRG"));
    for (std::size_t at = 0; at + 6 <= image.size();) {
      const std::size_t start = image[at + 2] | image[at + 3] << 8;
      const std::size_t length = image[at + 4] | image[at + 5] << 8;
      std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at + 6), length,
                  sim.board().program_memory().begin() + static_cast<std::ptrdiff_t>(start));
      at += 6 + length;
    }
    board::Board& board = sim.board();
    board.set_status(0x04);
    board.PressReset(sim.Now());
    sim.RunFor(kSecond);
    ClearTraffic();
  }
};

// An instruction line with its names: the instruction's columns, the label
// at column 32, the operand's name at column 48, trailing blanks dropped.
inline std::string Named(std::string instruction, const std::string& label, const std::string& operand_name = "") {
  if (!label.empty()) instruction = instruction + std::string(32 - instruction.size(), ' ') + label + ":";
  if (!operand_name.empty()) instruction = instruction + std::string(48 - instruction.size(), ' ') + operand_name;
  return instruction;
}

}  // namespace scenario
