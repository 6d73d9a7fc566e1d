// What travels on the serial line between the PC and the board: the pace of a
// character, the command characters and the bytes that end or answer a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "board/game_console/board_memory.h"

namespace board {

// 9600 baud, 8 data bits, no parity, 2 stop bits: 11 bit times a character.
inline constexpr Nanos kCharacterTime = 1'145'833;

inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;

enum class Command : uint8_t {
  kNone,  // not a command character: the board ignores it
  kStatusPoll,
  kSetStatus,
  kReady,
  kPagingOn,
  kPagingOff,
  kReadProgram,
  kReadVideo,
  kWriteProgram,
  kWriteVideo,
};
inline constexpr size_t kCommandCount = 10;

// How the bytes after the command character are laid out.
enum class FrameShape : uint8_t {
  kBare,          // command, CR
  kWithValue,     // command, one value byte, CR
  kMemoryRead,    // command, address, length, CR
  kMemoryWrite,   // command, address, length, CR, data, checksum
};

struct CommandInfo {
  uint8_t character;
  Command command;
  FrameShape shape;
  MemorySpace space;  // memory commands only
};

inline constexpr std::array<CommandInfo, kCommandCount - 1> kCommands = {{
    {';', Command::kStatusPoll, FrameShape::kBare, MemorySpace::kProgram},
    {':', Command::kSetStatus, FrameShape::kWithValue, MemorySpace::kProgram},
    {'5', Command::kReady, FrameShape::kBare, MemorySpace::kProgram},
    {'7', Command::kPagingOn, FrameShape::kBare, MemorySpace::kProgram},
    {'6', Command::kPagingOff, FrameShape::kBare, MemorySpace::kProgram},
    {'1', Command::kReadProgram, FrameShape::kMemoryRead, MemorySpace::kProgram},
    {'2', Command::kReadVideo, FrameShape::kMemoryRead, MemorySpace::kVideo},
    {'3', Command::kWriteProgram, FrameShape::kMemoryWrite, MemorySpace::kProgram},
    {'4', Command::kWriteVideo, FrameShape::kMemoryWrite, MemorySpace::kVideo},
}};

// Every byte value to the command it starts; kNone for all the others.
inline constexpr std::array<Command, 256> kCommandByCharacter = [] {
  std::array<Command, 256> table{};
  for (const CommandInfo& info : kCommands) table[info.character] = info.command;
  return table;
}();

// The row of a command; kCommands lists them in the order of the enum.
constexpr const CommandInfo& InfoOf(Command command) {
  return kCommands[static_cast<size_t>(command) - 1];
}
static_assert([] {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (static_cast<size_t>(kCommands[i].command) != i + 1) return false;
  }
  return true;
}());

}  // namespace board
