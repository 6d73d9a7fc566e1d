// Helpers for the debugger's scenarios: quiv in a debug mode, lines typed on
// its command row, the transcript they leave in rows 2-20, and the mailbox
// requests they sent, read back from the bytes on the cable.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/scenario.h"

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

// The bytes the PC sent without the status polls, also the end of one that
// was on the line when recording began and the start of one still going out.
inline std::vector<uint8_t> WithoutPolls(const std::vector<uint8_t>& sent) {
  std::vector<uint8_t> commands;
  for (std::size_t i = (!sent.empty() && sent[0] == 0x0D) ? 1 : 0; i < sent.size(); ++i) {
    if (sent[i] == 0x3B && (i + 1 == sent.size() || sent[i + 1] == 0x0D)) {
      ++i;
      continue;
    }
    commands.push_back(sent[i]);
  }
  return commands;
}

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
  void ClearTraffic() { sim.line(0).ClearTraffic(); }
};

}  // namespace scenario
