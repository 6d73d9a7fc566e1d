// A board on the bench: frames fed at line rate, replies taken with the time
// each byte arrived at the PC.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "board/board.h"

namespace board {

struct SentByte {
  Nanos at;
  uint8_t byte;
  bool operator==(const SentByte&) const = default;
};

inline void PrintTo(const SentByte& sent, std::ostream* out) {
  *out << "0x" << std::hex << int{sent.byte} << std::dec << " at " << sent.at;
}

inline std::vector<uint8_t> MemoryFrame(uint8_t command, uint16_t address, uint16_t length) {
  return {command,
          static_cast<uint8_t>(address & 0xFF),
          static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(length & 0xFF),
          static_cast<uint8_t>(length >> 8),
          kCarriageReturn};
}

inline uint8_t Xor(const std::vector<uint8_t>& data) {
  uint8_t sum = 0;
  for (uint8_t byte : data) sum ^= byte;
  return sum;
}

// A write frame whose checksum is that of the data, XOR `damage`.
inline std::vector<uint8_t> WriteFrame(uint8_t command, uint16_t address,
                                       const std::vector<uint8_t>& data, uint8_t damage = 0) {
  std::vector<uint8_t> frame = MemoryFrame(command, address, static_cast<uint16_t>(data.size()));
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Xor(data) ^ damage);
  return frame;
}

inline const std::vector<uint8_t> kStatusPoll = {';', kCarriageReturn};
inline const std::vector<uint8_t> kReady = {'5', kCarriageReturn};

class BoardBench : public ::testing::Test {
 protected:
  // The board holds three 64 KB spaces: keep it off the stack.
  std::unique_ptr<Board> board_ = std::make_unique<Board>();
  Nanos now_ = 1'000 * kMillisecond;

  // Feeds the bytes one character time apart, the first one character time
  // from now; returns the arrival of the last one (now afterwards).
  Nanos Feed(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
      now_ += kCharacterTime;
      board_->Receive(byte, now_);
    }
    return now_;
  }
  Nanos FeedZeros(size_t count) { return Feed(std::vector<uint8_t>(count, 0)); }

  // Takes every byte the board has to send, each at its arrival time; the
  // clock is left where it was.
  std::vector<SentByte> TakeAll() {
    std::vector<SentByte> sent;
    for (Nanos at = board_->NextSendTime(); at != kNever; at = board_->NextSendTime()) {
      sent.push_back({at, board_->TakeSend()});
    }
    return sent;
  }

  // Only the bytes of what TakeAll() would take.
  std::vector<uint8_t> TakeBytes() {
    std::vector<uint8_t> bytes;
    for (const SentByte& sent : TakeAll()) bytes.push_back(sent.byte);
    return bytes;
  }

  // The bytes at line rate, the first arriving one character time after `start`.
  static std::vector<SentByte> AtLineRate(Nanos start, const std::vector<uint8_t>& bytes) {
    std::vector<SentByte> sent;
    for (uint8_t byte : bytes) {
      start += kCharacterTime;
      sent.push_back({start, byte});
    }
    return sent;
  }

  // A program for the console: `bytes` at the processor's `address` in bank 0,
  // and the reset vector pointing at it.
  void LoadProgram(uint16_t address, const std::vector<uint8_t>& bytes) {
    std::span<uint8_t, kMemorySize> program = board_->program_memory();
    for (size_t i = 0; i < bytes.size(); ++i) program[(address - 0x8000 + i) % 0x8000] = bytes[i];
    program[0x7FFC] = static_cast<uint8_t>(address);
    program[0x7FFD] = static_cast<uint8_t>(address >> 8);
  }

  // The status set as F1 leaves it, and the reset it asks for, done.
  void ResetWithStatus(uint8_t status) {
    board_->set_status(status);
    board_->PressReset(now_);
    board_->CatchUp(now_);
  }

  // Lets `span` pass on the line without a byte.
  void Wait(Nanos span) {
    now_ += span;
    board_->CatchUp(now_);
  }

  void FillMemory(MemorySpace space, uint8_t seed) {
    std::span<uint8_t, kMemorySize> memory = board_->memory(space);
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i * 7 + seed);
  }
};

}  // namespace board
