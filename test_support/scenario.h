// Helpers for whole-program scenarios: a simulated PC running quiv, and the
// bytes on its COM1 cable.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc/key_codes.h"
#include "platform/simulation/simulation.h"
#include "shell/quiv.h"

namespace scenario {

using platform::kMillisecond;
using platform::kSecond;
using platform::Nanos;
namespace keys = platform::keys;

// The texts of the status field, row 22 from column 44.
inline std::string StatusText(platform::Simulation& sim) { return sim.Row(22).substr(44, 35); }
inline std::string PagingWord(platform::Simulation& sim) { return sim.Row(22).substr(20, 9); }

// Every byte the PC sent to the board since recording began (or was cleared).
inline std::vector<uint8_t> SentToBoard(platform::Simulation& sim, int port = 0) {
  std::vector<uint8_t> bytes;
  for (const auto& t : sim.line(port).traffic()) {
    if (t.to_board) bytes.push_back(t.byte);
  }
  return bytes;
}

// The bytes the PC sent without the status polls, which run all the time,
// also the end of one that was on the line when recording began and the
// start of one still going out.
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

inline std::vector<uint8_t> CommandsToBoard(platform::Simulation& sim, int port = 0) {
  return WithoutPolls(SentToBoard(sim, port));
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A memory image file of one record.
inline std::vector<uint8_t> ImageRecord(uint16_t bank, uint16_t start, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> image = {static_cast<uint8_t>(bank),  static_cast<uint8_t>(bank >> 8),
                                static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                                static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

// Typed a few keys at a time, as the 16-key keyboard buffer takes them, then
// `then` for the program to go on.
inline void TypeInChunks(platform::Simulation& sim, const std::string& text, Nanos then) {
  for (std::size_t i = 0; i < text.size(); i += 8) {
    sim.Type(text.substr(i, 8));
    sim.RunFor(20 * kMillisecond);
  }
  sim.RunFor(then);
}

// quiv on a simulated PC with the board at `status`, run until the status is confirmed.
struct QuivRun {
  explicit QuivRun(uint8_t status = 0x00, platform::SimulationSettings settings = {})
      : sim(&shell::QuivProgram, std::move(settings)) {
    sim.board().set_status(status);
    sim.RunFor(2 * kSecond);
  }
  // Presses keys and lets the program handle them.
  void Press(std::initializer_list<uint16_t> key_codes, Nanos then = 500 * kMillisecond) {
    for (uint16_t key : key_codes) sim.Press(key);
    sim.RunFor(then);
  }
  void Type(const std::string& text, Nanos then = 500 * kMillisecond) { TypeInChunks(sim, text, then); }

  platform::Simulation sim;
};

}  // namespace scenario
