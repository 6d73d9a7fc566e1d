/*
 * Carries out the requests that the PC leaves in a block of program memory and answers in the same
 * block. Serve checks the marker, finds the command's handler in a table and calls it with the
 * current time. The handlers take their arguments from the block and act through the console.
 * Their return value decides whether the marker is cleared, so a true result must mean that the
 * reply is complete.
 */
#include "board/game_console/debug_monitor.h"

#include <algorithm>

#include "board/game_console/game_console.h"

namespace board {

using namespace debug_mailbox;

const std::array<DebugMonitor::CodeEntry, 7> DebugMonitor::kCodes = {{
    {MailboxCode::kGo, &DebugMonitor::Go},
    {MailboxCode::kReadProgram, &DebugMonitor::ReadProgram},
    {MailboxCode::kWriteProgram, &DebugMonitor::WriteProgram},
    {MailboxCode::kReadRegisters, &DebugMonitor::ReadRegisters},
    {MailboxCode::kWriteRegisters, &DebugMonitor::WriteRegisters},
    {MailboxCode::kReadVideo, &DebugMonitor::ReadVideo},
    {MailboxCode::kWriteVideo, &DebugMonitor::WriteVideo},
}};

// The program stays where the reset put it until the PC says go.
void DebugMonitor::Start(Nanos) {
  uint8_t& status = console_.status();
  status = static_cast<uint8_t>(status & ~(kStatusRunning | kStatusHalted));
}

void DebugMonitor::Serve(Nanos now) {
  // Both bytes must match, so a block already answered, with its marker at 0, is neither served
  // again nor counted.
  if (Field(kMarker) != kMarkerFirst || Field(kMarker + 1) != kMarkerSecond) return;
  const auto code = static_cast<MailboxCode>(Field(kCommand));
  // A byte such as 3 matches no entry and gives end(), which has to be tested before the handler
  // is called through the entry.
  const auto entry = std::ranges::find(kCodes, code, &CodeEntry::code);
  // Carried out first, so that a go sees the block as the PC wrote it.
  if (entry == kCodes.end() || !(this->*entry->handler)(now)) {
    ++unserved_;
    return;
  }
  Field(kMarker) = 0;
  Field(kMarker + 1) = 0;
  ++served_;
}

// The limit keeps kData + i inside the data field: a count of 0x40 gives 16, so the last offset is
// 0x0F, just below the marker.
size_t DebugMonitor::Count() { return std::min<size_t>(Field(kCount), kDataSize); }

bool DebugMonitor::Go(Nanos now) {
  switch (static_cast<GoMode>(Field(kGoMode))) {
    case GoMode::kPlain:
      console_.Go(std::nullopt, now);
      return true;
    case GoMode::kStep:
      console_.Step(now);
      return true;
    case GoMode::kToAddress:
      console_.Go(Word(kGoAddress), now);
      return true;
  }
  // A mode outside the enum gets here without touching the console, and false keeps the marker
  // set.
  return false;
}

// Calls `each` with the address and data offset of every byte of a read or write.
template <typename Each>
bool DebugMonitor::ForEachByte(Each each) {
  // Address and count are copied before the loop, so a write that lands on the block itself cannot
  // change its own range.
  const uint16_t address = Word(kAddress);
  const size_t count = Count();
  // The address wraps at 16 bits, so 0xFFFF is followed by 0x0000. A count of 0 does nothing and
  // still counts as served.
  for (size_t i = 0; i < count; ++i) each(static_cast<uint16_t>(address + i), kData + i);
  return true;
}

bool DebugMonitor::ReadProgram(Nanos) {
  return ForEachByte([&](uint16_t address, size_t data) { Field(data) = console_.Peek(address); });
}

bool DebugMonitor::WriteProgram(Nanos) {
  return ForEachByte([&](uint16_t address, size_t data) { console_.Poke(address, Field(data)); });
}

bool DebugMonitor::ReadVideo(Nanos) {
  return ForEachByte([&](uint16_t address, size_t data) { Field(data) = console_.Video(address); });
}

bool DebugMonitor::WriteVideo(Nanos) {
  return ForEachByte([&](uint16_t address, size_t data) { console_.Video(address) = Field(data); });
}

bool DebugMonitor::ReadRegisters(Nanos) {
  const Registers registers = console_.ProgramRegisters();
  const uint8_t block[kRegisterBlockSize] = {
      registers.a, registers.x, registers.y, registers.s, static_cast<uint8_t>(registers.pc),
      static_cast<uint8_t>(registers.pc >> 8), registers.p};
  std::ranges::copy(block, &Field(kData));
  // The program's bytes follow the seven register bytes, at data offsets 7 to 10.
  for (size_t i = 0; i < kBytesAtPc; ++i) {
    Field(kData + kRegisterBlockSize + i) = console_.Peek(static_cast<uint16_t>(registers.pc + i));
  }
  return true;
}

bool DebugMonitor::WriteRegisters(Nanos) {
  console_.SetProgramRegisters({.a = Field(kData),
                                .x = Field(kData + 1),
                                .y = Field(kData + 2),
                                .s = Field(kData + 3),
                                .pc = Word(kData + 4),
                                .p = Field(kData + 6)});
  return true;
}

}  // namespace board
