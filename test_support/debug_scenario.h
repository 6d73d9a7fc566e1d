// Helpers for the debugger's scenarios: quiv in a debug mode, lines typed on
// its command row, the transcript they leave in rows 2-20, and the mailbox
// requests they sent, read back from the bytes on the cable.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support/scenario.h"

namespace scenario {

inline constexpr uint16_t kMailboxAddress = 0x7FE0;
inline constexpr uint8_t kMailboxLength = 25;

// Rows 2-20 with their trailing blanks dropped, the command row last.
inline std::vector<std::string> Transcript(platform::Simulation& sim) {
  std::vector<std::string> rows;
  for (int row = 2; row <= 20; ++row) {
    std::string text = sim.Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

// The last rows of the transcript.
inline std::vector<std::string> LastRows(platform::Simulation& sim, std::size_t count) {
  const std::vector<std::string> rows = Transcript(sim);
  return {rows.end() - static_cast<std::ptrdiff_t>(count), rows.end()};
}

// One step of the PC's side of a mailbox exchange, as it went over the cable.
struct LinkStep {
  enum class Kind : uint8_t { kWriteBlock, kReadBlock, kResync, kReady, kOther };
  Kind kind;
  std::array<uint8_t, kMailboxLength> block{};  // the block written
  std::size_t zeros = 0;                        // the length of a resynchronisation
  uint8_t other = 0;

  uint8_t code() const { return block[0x12]; }
  uint8_t count() const { return block[0x13]; }
  uint16_t address() const { return static_cast<uint16_t>(block[0x14] | block[0x15] << 8); }
  uint16_t go_address() const { return static_cast<uint16_t>(block[0x16] | block[0x17] << 8); }
  uint8_t go_mode() const { return block[0x18]; }
};

// The bytes the PC sent, status polls left out, cut into mailbox writes and
// reads, resynchronisations, ready commands and anything else.
inline std::vector<LinkStep> LinkSteps(const std::vector<uint8_t>& sent) {
  const std::vector<uint8_t> bytes = WithoutPolls(sent);
  static constexpr uint8_t kWriteHeader[] = {0x33, 0xE0, 0x7F, kMailboxLength, 0x00, 0x0D};
  static constexpr uint8_t kReadHeader[] = {0x31, 0xE0, 0x7F, kMailboxLength, 0x00, 0x0D};
  const auto starts_with = [&](std::size_t at, const uint8_t (&header)[6]) {
    if (at + 6 > bytes.size()) return false;
    for (std::size_t i = 0; i < 6; ++i) {
      if (bytes[at + i] != header[i]) return false;
    }
    return true;
  };
  std::vector<LinkStep> steps;
  for (std::size_t i = 0; i < bytes.size();) {
    LinkStep step{LinkStep::Kind::kOther};
    if (starts_with(i, kWriteHeader) && i + 6 + kMailboxLength < bytes.size()) {
      step.kind = LinkStep::Kind::kWriteBlock;
      for (std::size_t b = 0; b < kMailboxLength; ++b) step.block[b] = bytes[i + 6 + b];
      i += 6 + kMailboxLength + 1;
    } else if (starts_with(i, kReadHeader)) {
      step.kind = LinkStep::Kind::kReadBlock;
      i += 6;
    } else if (bytes[i] == 0x00) {
      step.kind = LinkStep::Kind::kResync;
      for (; i < bytes.size() && bytes[i] == 0x00; ++i) ++step.zeros;
    } else if (bytes[i] == 0x35 && i + 1 < bytes.size() && bytes[i + 1] == 0x0D) {
      step.kind = LinkStep::Kind::kReady;
      i += 2;
    } else {
      step.other = bytes[i++];
    }
    steps.push_back(step);
  }
  return steps;
}

// The steps as letters, to compare a whole exchange at a glance: W a block
// written, R a block read, Z a resynchronisation, ? anything else.
inline std::string Shape(const std::vector<LinkStep>& steps) {
  std::string shape;
  for (const LinkStep& step : steps) {
    switch (step.kind) {
      case LinkStep::Kind::kWriteBlock: shape += 'W'; break;
      case LinkStep::Kind::kReadBlock: shape += 'R'; break;
      case LinkStep::Kind::kResync: shape += step.zeros == 522 ? "Z" : "z"; break;
      case LinkStep::Kind::kReady: shape += '5'; break;
      case LinkStep::Kind::kOther: shape += '?'; break;
    }
  }
  return shape;
}

inline std::string Hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// A step in words: the request a block carries ("read registers", "step",
// "go to 8000", "read 16 at 8000", "write 8031 = AA", "write registers 12 00
// 00 FD 04 80 36", ...), "fetch" for a read back, "resync" for the zeros.
inline std::string Describe(const LinkStep& step) {
  switch (step.kind) {
    case LinkStep::Kind::kReadBlock: return "fetch";
    case LinkStep::Kind::kResync: return "resync of " + std::to_string(step.zeros);
    case LinkStep::Kind::kReady: return "ready";
    case LinkStep::Kind::kOther: return "byte " + Hex(step.other, 2);
    case LinkStep::Kind::kWriteBlock: break;
  }
  if (step.block[0x10] != 0x55 || step.block[0x11] != 0xAA) return "a block without its pending marker";
  const std::string address = Hex(step.address(), 4);
  const std::string data0 = Hex(step.block[0], 2);
  switch (step.code()) {
    case 0:
      if (step.go_mode() == 0x00) return "go";
      if (step.go_mode() == 0x01) return "step";
      if (step.go_mode() == 0xFF) return "go to " + Hex(step.go_address(), 4);
      return "go mode " + Hex(step.go_mode(), 2);
    case 1: return "read " + std::to_string(step.count()) + " at " + address;
    case 2: return "write " + address + " = " + data0 + (step.count() == 1 ? "" : " count " + Hex(step.count(), 2));
    case 5: return "read registers";
    case 6: {
      std::string text = "write registers";
      for (int i = 0; i < 7; ++i) text += " " + Hex(step.block[i], 2);
      return text;
    }
    case 7: return "read video " + address + (step.count() == 1 ? "" : " count " + Hex(step.count(), 2));
    case 8: return "write video " + address + " = " + data0 + (step.count() == 1 ? "" : " count " + Hex(step.count(), 2));
  }
  return "code " + Hex(step.code(), 2);
}

inline std::vector<std::string> Describe(const std::vector<LinkStep>& steps) {
  std::vector<std::string> texts;
  for (const LinkStep& step : steps) texts.push_back(Describe(step));
  return texts;
}

// quiv with the debug commands available (the board's status says Ready), the
// transcript and the cable's traffic cleared.
struct DebugRun : QuivRun {
  explicit DebugRun(uint8_t status = 0x04, platform::SimulationSettings settings = {})
      : QuivRun(status, std::move(settings)) {
    sim.line(0).set_recording(true);
  }

  // Types a line, presses Enter and lets the command run to its end.
  void Enter(const std::string& line, Nanos then = 3 * kSecond) {
    Type(line, 0);
    Press({platform::keys::kEnter}, then);
  }
  std::vector<LinkStep> Steps() { return LinkSteps(SentToBoard(sim)); }

  // Puts a program into the console's bank of program memory (the processor's
  // 0x8000 is program memory 0x0000) with its reset vector, and presses reset
  // with the debug code's bit in the status: the monitor takes the console and
  // holds the program at its first instruction.
  void LoadAndReset(uint16_t start, const std::vector<uint8_t>& program) {
    board::Board& board = sim.board();
    std::copy(program.begin(), program.end(), board.program_memory().begin() + (start - 0x8000));
    board.program_memory()[0x7FFC] = static_cast<uint8_t>(start);
    board.program_memory()[0x7FFD] = static_cast<uint8_t>(start >> 8);
    board.set_status(0x04);
    board.PressReset(sim.Now());
    sim.RunFor(kSecond);
  }
  void ClearTraffic() { sim.line(0).ClearTraffic(); }
};

}  // namespace scenario
