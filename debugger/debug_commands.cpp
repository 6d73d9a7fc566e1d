/*
 * Carries out the parsed debug commands by filling in the mailbox, sending it and writing the
 * reply on the console's command row. Commands that need an answer run a whole exchange and read
 * MailboxReply; go, step and the register load only post the request. Each new exchange may
 * replace the reply, so its bytes are used before the next one starts. Two addresses outlive a
 * command: where the next listing and the next dump go on. When symbols and breakpoints are
 * attached, listings show names and the original bytes in place of BRKs.
 */
#include "debugger/debug_commands.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "debugger/breakpoint_list.h"
#include "debugger/disassembler.h"

namespace debugger {
namespace {

using console::ScreenPos;

constexpr uint8_t kBlockSize = 16;

// The words for the status bits 7 down to 0, set and clear, each ending in a blank.
struct FlagWords {
  const char* set;
  const char* clear;
};
// The first row is bit 7 and the last is bit 0. Status 34 is binary 0011 0100, which reads POS
// NOVR (1) BRK BIN DIS NZ NC.
constexpr FlagWords kFlagWords[8] = {
    {"NEG ", "POS "}, {"OVR ", "NOVR "}, {"(1) ", "(0) "}, {"BRK ", "NBRK "},
    {"DEC ", "BIN "}, {"DIS ", "INT "},  {"Z ", "NZ "},    {"CY ", "NC "},
};

constexpr MailboxCode ReadCode(MemorySpace space) {
  return space == MemorySpace::kProgram ? MailboxCode::kCodeReadProgram : MailboxCode::kCodeReadVideo;
}
constexpr MailboxCode WriteCode(MemorySpace space) {
  return space == MemorySpace::kProgram ? MailboxCode::kCodeWriteProgram : MailboxCode::kCodeWriteVideo;
}

// Where SetRegister puts a register's new value in the register block, in the
// order of Register: A, X, Y, S, P (its low byte; the high byte follows), F.
constexpr uint16_t kRegisterOffsets[] = {kRegisterA,     kRegisterX,     kRegisterY,
                                         kRegisterS,     kRegisterPcLow, kRegisterStatus};
// Catches a register added before kF without an offset here. It compares the size only, so the
// order must be kept by hand.
static_assert(std::size(kRegisterOffsets) == static_cast<size_t>(Register::kF) + 1);

}  // namespace

void DebugCommands::ShowRegisters() {
  mailbox_.SetCommand(MailboxCode::kCodeReadRegisters);
  const MailboxOutcome outcome = mailbox_.RunMailboxCommand();
  if (outcome != MailboxOutcome::kServed) {
    // Returning here leaves NextUnassembleAddress alone, so a failed read does not move the next
    // listing.
    console_.ShowLine(MessageOf(outcome));
    return;
  }
  WriteRegisterLine();
  console_.ScrollConsole();
  const uint16_t program_counter = mailbox_.ReplyWord(kRegisterPcLow);
  // A plain U after a step or R thus lists from the instruction about to run.
  NextUnassembleAddress = program_counter;
  uint8_t* bytes = mailbox_.MailboxReply.data() + kProgramBytes;
  // The same reply holds the program bytes at the program counter. They are patched in place, and
  // this must come before disassembling, or a breakpoint would be listed as BRK.
  ShowOriginals(program_counter, bytes, kProgramByteCount);
  DisassembleOne(console_, bytes, kProgramByteCount, program_counter, symbols_);
  ShowSourceLine(program_counter);
}

void DebugCommands::ShowOriginals(uint16_t address, uint8_t* bytes, uint16_t count) const {
  // Without a breakpoint list the bytes stay as they were read.
  if (breakpoints_ != nullptr) breakpoints_->ShowOriginals(address, bytes, count);
}

// Under the instruction, from its mnemonic's column: "demo.s:33".
void DebugCommands::ShowSourceLine(uint16_t program_counter) {
  if (symbols_ == nullptr) return;
  const SourceLine source = symbols_->LineAt(program_counter);
  if (source.file.empty() && source.line == 0) return;
  // Room for the colon, the ten digits of the largest 32-bit number and the closing zero.
  char number[12];
  std::snprintf(number, sizeof number, ":%u", static_cast<unsigned>(source.line));
  const std::string_view digits(number);
  constexpr std::size_t kColumn = 16;
  // The line number keeps its place and the file name gives way: with 80 columns and ":33", up to
  // 61 characters of the name are shown.
  const std::size_t room = console::kColumns - kColumn - digits.size();
  console::Screen& screen = console_.screen();
  ScreenPos pos = console::Pos(console::kCommandRow, kColumn);
  for (std::size_t i = 0; i < source.file.size() && i < room; ++i) {
    pos = screen.WriteChar(pos, static_cast<uint8_t>(source.file[i]));
  }
  for (char c : digits) pos = screen.WriteChar(pos, static_cast<uint8_t>(c));
  console_.ScrollConsole();
}

// A=00 X=00 Y=00 S=01FF P=C000 F=34   POS NOVR (1) BRK BIN DIS NZ NC
void DebugCommands::WriteRegisterLine() {
  console::Screen& screen = console_.screen();
  const auto& reply = mailbox_.MailboxReply;
  ScreenPos pos = screen.WriteString(kLineStart, "A=");
  pos = screen.WriteHexByte(pos, reply[kRegisterA]);
  pos = screen.WriteString(pos, " X=");
  pos = screen.WriteHexByte(pos, reply[kRegisterX]);
  pos = screen.WriteString(pos, " Y=");
  pos = screen.WriteHexByte(pos, reply[kRegisterY]);
  // The stack pointer as its address in page 1.
  pos = screen.WriteString(pos, " S=01");
  pos = screen.WriteHexByte(pos, reply[kRegisterS]);
  pos = screen.WriteString(pos, " P=");
  pos = screen.WriteHexWord(pos, mailbox_.ReplyWord(kRegisterPcLow));
  pos = screen.WriteString(pos, " F=");
  pos = screen.WriteHexByte(pos, reply[kRegisterStatus]);
  pos = screen.WriteString(pos, "   ");
  for (int bit = 7; bit >= 0; --bit) {
    // The table runs from bit 7 down, hence the reversed index: bit 0, the carry, is row 7.
    const FlagWords& words = kFlagWords[7 - bit];
    pos = screen.WriteString(pos, (reply[kRegisterStatus] >> bit) & 1 ? words.set : words.clear);
  }
}

void DebugCommands::StepOnce() {
  mailbox_.SetCommand(MailboxCode::kCodeGo);
  mailbox_.SetGo(GoMode::kGoStep);
  // Only the posting is checked here; the register read that follows is what waits for an answer
  // from the monitor.
  if (!mailbox_.PostMailbox()) {
    console_.ShowLine(MessageOf(MailboxOutcome::kNotCommunicating));
    return;
  }
  ShowRegisters();
}

void DebugCommands::GoCommand(std::optional<uint16_t> address) {
  mailbox_.SetCommand(MailboxCode::kCodeGo);
  if (address) {
    mailbox_.SetGo(GoMode::kGoToAddress);
    mailbox_.SetGoAddress(*address);
  } else {
    // The go address keeps what the last go-to left there; the monitor does not read it.
    mailbox_.SetGo(GoMode::kGoPlain);
  }
  if (!mailbox_.PostMailbox()) console_.Write(MessageOf(MailboxOutcome::kNotCommunicating));
}

void DebugCommands::ShowByte(MemorySpace space, uint16_t address) {
  mailbox_.SetCommand(ReadCode(space));
  mailbox_.SetCount(1);
  mailbox_.SetAddress(address);
  const MailboxOutcome outcome = mailbox_.RunMailboxCommand();
  if (outcome == MailboxOutcome::kServed) {
    console_.screen().WriteHexByte(kLineStart, mailbox_.MailboxReply[kMailboxData]);
  } else {
    console_.Write(MessageOf(outcome));
  }
}

void DebugCommands::SetByte(MemorySpace space, uint16_t address, uint8_t value) {
  mailbox_.SetCommand(WriteCode(space));
  mailbox_.SetCount(1);
  mailbox_.SetAddress(address);
  mailbox_.SetData(0, value);
  const MailboxOutcome outcome = mailbox_.RunMailboxCommand();
  // Success writes nothing, so the typed line is left on the command row for the caller.
  if (outcome == MailboxOutcome::kServed) return;
  // The typed line moves up first; the message gets a line of its own.
  console_.ScrollConsole();
  console_.ShowLine(MessageOf(outcome));
}

// The registers are written back as one block, so the current values are read first and sent again
// with a single change. If that read fails nothing is written, since the other registers would be
// unknown.
void DebugCommands::SetRegister(Register target, uint16_t value) {
  mailbox_.SetCommand(MailboxCode::kCodeReadRegisters);
  const MailboxOutcome outcome = mailbox_.RunMailboxCommand();
  if (outcome != MailboxOutcome::kServed) {
    console_.ShowLine(MessageOf(outcome));
    return;
  }
  auto& registers = mailbox_.MailboxReply;
  // For P=C000 this stores 00, and the next line puts C0 in the high byte. The other registers are
  // a single byte.
  registers[kRegisterOffsets[static_cast<size_t>(target)]] = static_cast<uint8_t>(value);
  if (target == Register::kP) registers[kRegisterPcHigh] = static_cast<uint8_t>(value >> 8);
  // The offsets above count from the start of the reply, while SetData counts from the start of
  // the data, hence kMailboxData on one side only.
  for (uint16_t i = 0; i < kRegisterBlockSize; ++i) mailbox_.SetData(i, registers[kMailboxData + i]);
  mailbox_.SetCommand(MailboxCode::kCodeWriteRegisters);
  if (!mailbox_.PostMailbox()) console_.ShowLine(MessageOf(MailboxOutcome::kNotCommunicating));
}

void DebugCommands::UnassembleCommand(std::optional<uint16_t> address) {
  // The new address is kept even if the read fails, so a plain U then tries the same place again.
  if (address) NextUnassembleAddress = *address;
  const MailboxOutcome outcome = mailbox_.ReadBlock16(NextUnassembleAddress);
  if (outcome != MailboxOutcome::kServed) {
    console_.ShowLine(MessageOf(outcome));
    return;
  }
  uint8_t* block = mailbox_.MailboxReply.data() + kMailboxData;
  ShowOriginals(NextUnassembleAddress, block, kBlockSize);
  // An instruction cut by the end of the block is the first of the next listing.
  Disassembled at{true, block, kBlockSize, NextUnassembleAddress};
  // The address is saved before each attempt, so the one that fails is where the next listing
  // starts. With three-byte instructions from C000, five fit, the sixth is cut at C00F, and C00F
  // is kept.
  do {
    NextUnassembleAddress = at.address;
    at = DisassembleOne(console_, at.next, at.left, at.address, symbols_);
  } while (at.ok);
}

void DebugCommands::DumpCommand(std::optional<uint16_t> address) {
  if (address) NextDumpAddress = *address;
  console::Screen& screen = console_.screen();
  for (uint16_t line = 0; line < DumpLineCount; ++line) {
    const MailboxOutcome outcome = mailbox_.ReadBlock16(NextDumpAddress);
    // Each line is a separate read, so a failure midway leaves the lines already shown, and the
    // next plain D resumes at the block that failed.
    if (outcome != MailboxOutcome::kServed) {
      console_.ShowLine(MessageOf(outcome));
      return;
    }
    // FFF0: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F
    ScreenPos pos = screen.WriteHexWord(kLineStart, NextDumpAddress);
    pos = screen.WriteString(pos, ": ");
    for (uint8_t i = 0; i < kBlockSize; ++i) {
      pos = screen.WriteHexByte(pos, mailbox_.MailboxReply[kMailboxData + i]);
      pos = screen.WriteChar(pos, ' ');
    }
    console_.ScrollConsole();
    // The cast wraps the address at the end of memory: after FFF0 comes 0000.
    NextDumpAddress = static_cast<uint16_t>(NextDumpAddress + kBlockSize);
  }
}

}  // namespace debugger
