/*
 * Plants BRKs in the program through mailbox exchanges and works out, at a stop, which of them the
 * program ran into. Go, Step and StepOver lift the BRK under the program counter for one
 * instruction before the program goes on. Go also notes that the program may have run, and the
 * next CheckForStop then looks for the cause once. The exchanges share one reply buffer, so what
 * is needed from a register read must be taken out, or read again, once another command has run.
 */
#include "debugger/breakpoint_commands.h"

#include <algorithm>
#include <cstdio>

namespace debugger {
namespace {

constexpr uint8_t kJsrOpcode = 0x20;
constexpr uint16_t kJsrLength = 3;
// BRK pushes the address behind its signature byte.
constexpr uint16_t kBrkStopOffset = 2;

}  // namespace

MailboxOutcome BreakpointCommands::ReadByte(uint16_t address, uint8_t& value) {
  mailbox_.SetCommand(MailboxCode::kCodeReadProgram);
  mailbox_.SetCount(1);
  mailbox_.SetAddress(address);
  const MailboxOutcome outcome = mailbox_.RunMailboxCommand();
  // The caller's value stays as it was unless the board answered.
  if (outcome == MailboxOutcome::kServed) value = mailbox_.MailboxReply[kMailboxData];
  return outcome;
}

MailboxOutcome BreakpointCommands::WriteByte(uint16_t address, uint8_t value) {
  mailbox_.SetCommand(MailboxCode::kCodeWriteProgram);
  mailbox_.SetCount(1);
  mailbox_.SetAddress(address);
  mailbox_.SetData(0, value);
  return mailbox_.RunMailboxCommand();
}

MailboxOutcome BreakpointCommands::ReadRegisters() {
  mailbox_.SetCommand(MailboxCode::kCodeReadRegisters);
  return mailbox_.RunMailboxCommand();
}

// After ReadRegisters: the registers as read, with the program counter changed.
bool BreakpointCommands::WriteProgramCounter(uint16_t address) {
  auto& registers = mailbox_.MailboxReply;
  // The reply itself is changed before it is copied out: 0x800A puts 0A in the low byte and 80 in
  // the high one, and the other registers go back as read. No other exchange may come between the
  // register read and this.
  registers[kMailboxData + kRegisterPcLow] = static_cast<uint8_t>(address);
  registers[kMailboxData + kRegisterPcHigh] = static_cast<uint8_t>(address >> 8);
  for (uint16_t i = 0; i < kRegisterBlockSize; ++i) mailbox_.SetData(i, registers[kMailboxData + i]);
  mailbox_.SetCommand(MailboxCode::kCodeWriteRegisters);
  return mailbox_.PostMailbox();
}

bool BreakpointCommands::PostGo(GoMode mode, uint16_t address) {
  mailbox_.SetCommand(MailboxCode::kCodeGo);
  mailbox_.SetGo(mode);
  if (mode == GoMode::kGoToAddress) mailbox_.SetGoAddress(address);
  return mailbox_.PostMailbox();
}

void BreakpointCommands::Say(const char* text) {
  // Outside a stop the text goes straight to the console, so the same messages serve typed
  // commands and stop reports.
  if (in_stop_ && !reporting_) BeginReport();
  console_.ShowLine(text);
}

void BreakpointCommands::ShowWithName(const char* text, uint16_t address, const char* after) {
  char line[console::kColumns + 1];
  const std::string_view name = symbols_.NameAt(address);
  const int fixed = std::snprintf(line, sizeof line, "%s%04X%s", text, unsigned{address}, name.empty() ? "" : " ");
  const std::size_t after_length = std::string_view(after).size();
  // Only the name is cut, so the text behind it stays whole. "No breakpoint at " with four digits
  // and a space takes 22 columns and the closing "." one more, which leaves the name kColumns -
  // 23. The fixed part must fit in the line, as its length is the offset for the second print.
  const std::size_t used = static_cast<std::size_t>(fixed) + after_length;
  const std::size_t room = used < console::kColumns ? console::kColumns - used : 0;
  std::snprintf(line + fixed, sizeof line - static_cast<std::size_t>(fixed), "%.*s%s",
                static_cast<int>(std::min(name.size(), room)), name.data(), after);
  Say(line);
}

void BreakpointCommands::BeginReport() {
  reporting_ = true;
  typed_ = console_.line();
  console_.screen().FillRect(console::kCommandRowArea, console::AttrNormal);
}

void BreakpointCommands::EndReport() {
  // A stop that showed nothing leaves the command row, and what is being typed there, alone.
  if (reporting_) console_.ShowDebugPromptWith(typed_);
  reporting_ = false;
}

// 800A  E6  loop
void BreakpointCommands::List() {
  if (list_.count() == 0) return Say("No breakpoints.");
  for (std::size_t i = 0; i < list_.count(); ++i) {
    const std::string_view name = symbols_.NameAt(list_[i].address);
    char line[console::kColumns + 1];
    std::snprintf(line, sizeof line, "%04X  %02X  %.*s", unsigned{list_[i].address}, unsigned{list_[i].original},
                  static_cast<int>(name.size()), name.data());
    Say(line);
  }
}

void BreakpointCommands::Set(uint16_t address) {
  // Both list checks come before the write: a BRK whose original byte found no room in the list
  // could not be given back.
  if (list_.Find(address) != nullptr) return ShowWithName("A breakpoint is at ", address, " already.");
  if (list_.full()) return console_.ShowLine("No more than eight breakpoints.");
  uint8_t original = 0;
  MailboxOutcome outcome = ReadByte(address, original);
  if (outcome != MailboxOutcome::kServed) return ShowMessage(outcome);
  // Its own BRK, or memory that reads 00 whatever is written: nothing to give back.
  if (original == kBrkOpcode) return ShowWithName("There is a BRK at ", address, " already.");
  // Kept from before the write: a write whose answer is lost may still take,
  // and the byte must come back then. Giving back never writes over what is not a BRK.
  list_.Add({address, original});
  outcome = WriteByte(address, kBrkOpcode);
  if (outcome != MailboxOutcome::kServed) return ShowMessage(outcome);
  // Memory that does not take writes, such as ROM, still answers the write, so only reading back
  // tells. The entry added above is then dropped again.
  uint8_t now = 0;
  outcome = ReadByte(address, now);
  if (outcome != MailboxOutcome::kServed) return ShowMessage(outcome);
  if (now == kBrkOpcode) return;
  list_.Remove(address);
  ShowWithName("Can't set a breakpoint at ", address, ".");
}

bool BreakpointCommands::GiveBack(const Breakpoint& breakpoint) {
  uint8_t now = 0;
  MailboxOutcome outcome = ReadByte(breakpoint.address, now);
  // What the program wrote there stays.
  if (outcome == MailboxOutcome::kServed && now == kBrkOpcode) outcome = WriteByte(breakpoint.address, breakpoint.original);
  // Also true when the byte was no longer a BRK and nothing was written; either way the caller may
  // drop the entry.
  if (outcome == MailboxOutcome::kServed) return true;
  ShowMessage(outcome);
  return false;
}

void BreakpointCommands::Clear(uint16_t address) {
  const Breakpoint* breakpoint = list_.Find(address);
  if (breakpoint == nullptr) return ShowWithName("No breakpoint at ", address, ".");
  // When the board does not answer, the entry and its original byte stay, so the command can be
  // tried again.
  if (GiveBack(*breakpoint)) list_.Remove(address);
}

void BreakpointCommands::ClearAll() {
  while (list_.count() != 0) {
    // The first entry is taken each time because Remove moves the others down. A failure ends the
    // loop with the rest still listed.
    if (!GiveBack(list_[0])) return;
    list_.Remove(list_[0].address);
  }
}

bool BreakpointCommands::StandingOn(std::optional<Breakpoint>& on) {
  const MailboxOutcome outcome = ReadRegisters();
  if (outcome != MailboxOutcome::kServed) {
    ShowMessage(outcome);
    return false;
  }
  const Breakpoint* breakpoint = list_.AnyAt(mailbox_.ReplyWord(kRegisterPcLow));
  on = breakpoint != nullptr ? std::optional<Breakpoint>(*breakpoint) : std::nullopt;
  return true;
}

bool BreakpointCommands::StepPast(const Breakpoint& breakpoint) {
  MailboxOutcome outcome = WriteByte(breakpoint.address, breakpoint.original);
  // PostGo only tells whether the command was posted, so a failure becomes an outcome that keeps
  // the BRK from being written and is shown below.
  if (outcome == MailboxOutcome::kServed && !PostGo(GoMode::kGoStep)) outcome = MailboxOutcome::kNotCommunicating;
  if (outcome == MailboxOutcome::kServed) outcome = WriteByte(breakpoint.address, kBrkOpcode);
  if (outcome == MailboxOutcome::kServed) return true;
  ShowMessage(outcome);
  return false;
}

void BreakpointCommands::Go(std::optional<uint16_t> address) {
  // Set ahead of the early returns, so that the next CheckForStop looks at the stop whichever way
  // the program was started.
  may_have_run_ = true;
  if (!list_.any()) return commands_.GoCommand(address);
  // With an address the program does not resume where it stands, so there is no BRK to step past.
  if (!address) {
    std::optional<Breakpoint> on;
    if (!StandingOn(on)) return;
    if (on && !StepPast(*on)) return;
  }
  const bool posted = address ? PostGo(GoMode::kGoToAddress, *address) : PostGo(GoMode::kGoPlain);
  if (!posted) console_.Write(MessageOf(MailboxOutcome::kNotCommunicating));
}

void BreakpointCommands::Step() {
  // The halt after a step must not be taken for a BRK. Stepping a two-byte instruction at a
  // breakpoint on 8000 leaves the program counter at 8002, and FindStop would take off 2, find
  // 8000 and move the program back.
  may_have_run_ = false;
  if (!list_.any()) return commands_.StepOnce();
  std::optional<Breakpoint> on;
  if (!StandingOn(on)) return;
  if (!on) return commands_.StepOnce();
  if (StepPast(*on)) commands_.ShowRegisters();
}

bool BreakpointCommands::StepOver() {
  const MailboxOutcome outcome = ReadRegisters();
  if (outcome != MailboxOutcome::kServed) {
    ShowMessage(outcome);
    return false;
  }
  const uint16_t program_counter = mailbox_.ReplyWord(kRegisterPcLow);
  uint8_t opcode = mailbox_.MailboxReply[kMailboxData + kProgramBytes];
  // A breakpoint on the JSR itself makes its opcode read 00; this turns it back into 20, so the
  // JSR is still recognised.
  list_.ShowOriginals(program_counter, &opcode, 1);
  if (opcode != kJsrOpcode) {
    Step();
    return false;
  }
  // A JSR at 8000 takes three bytes, so its return comes to 8003. The cast wraps the sum at the
  // top of memory: FFFE gives 0001.
  const auto behind = static_cast<uint16_t>(program_counter + kJsrLength);
  // A breakpoint already there stops the return by itself. So does a byte of the program's own
  // that reads 00, which is why neither case writes or keeps anything.
  if (list_.AnyAt(behind) == nullptr) {
    uint8_t original = 0;
    MailboxOutcome set = ReadByte(behind, original);
    if (set == MailboxOutcome::kServed && original != kBrkOpcode) {
      set = WriteByte(behind, kBrkOpcode);
      // Kept even when the write's answer was lost: the next stop gives it back.
      list_.SetStepOver({behind, original});
    }
    if (set != MailboxOutcome::kServed) {
      // The message stands on the command row, as a failed G's does, and returning true makes the
      // command line scroll it up before the new prompt.
      console_.Write(MessageOf(set));
      return true;
    }
  }
  // With a breakpoint on the JSR, Go first steps that one instruction into the subroutine and then
  // lets it run; a normal return still meets the BRK behind.
  Go(std::nullopt);
  return true;
}

void BreakpointCommands::DropOverwritten() {
  for (std::size_t i = 0; i < list_.count();) {
    // A copy, because Remove moves the next entry into this slot while the address is still needed
    // for the message. For the same reason i moves on only when an entry is kept.
    const Breakpoint breakpoint = list_[i];
    uint8_t now = 0;
    const MailboxOutcome outcome = ReadByte(breakpoint.address, now);
    if (outcome != MailboxOutcome::kServed) return ShowMessage(outcome);
    if (now == kBrkOpcode) {
      ++i;
      continue;
    }
    list_.Remove(breakpoint.address);
    ShowWithName("Breakpoint at ", breakpoint.address, " dropped: the program wrote over it.");
  }
}

void BreakpointCommands::CheckForStop() {
  // Without breakpoints a stop is the board's to show, and this one has been seen.
  if (!list_.any()) may_have_run_ = false;
  if (!may_have_run_) return;
  // Cleared before the look, so one stop is examined once, even when the board fails to answer.
  may_have_run_ = false;
  in_stop_ = true;
  FindStop();
  in_stop_ = false;
  EndReport();
}

void BreakpointCommands::FindStop() {
  MailboxOutcome outcome = ReadRegisters();
  if (outcome != MailboxOutcome::kServed) return ShowMessage(outcome);
  // A BRK at 800A leaves the program counter at 800C, and taking off 2 gives the breakpoint's
  // address again.
  const auto stopped_at = static_cast<uint16_t>(mailbox_.ReplyWord(kRegisterPcLow) - kBrkStopOffset);
  const Breakpoint* at = list_.AnyAt(stopped_at);
  // Copied before the list changes: the pointer may lead into the step-over entry, which is
  // forgotten below, or to a slot that DropOverwritten refills.
  const std::optional<Breakpoint> hit = at != nullptr ? std::optional<Breakpoint>(*at) : std::nullopt;
  const bool users = list_.Find(stopped_at) != nullptr;
  // Quiv's own goes at every stop, wherever the program stopped.
  if (const std::optional<Breakpoint> own = list_.step_over()) {
    if (!GiveBack(*own)) return;
    list_.ForgetStepOver();
  }
  DropOverwritten();
  if (!hit) return;
  // Giving back and checking bytes have used the reply since the first read, and
  // WriteProgramCounter needs the whole register block in it.
  outcome = ReadRegisters();
  if (outcome != MailboxOutcome::kServed) return ShowMessage(outcome);
  if (!WriteProgramCounter(hit->address)) return ShowMessage(MailboxOutcome::kNotCommunicating);
  // A stop at quiv's own breakpoint gets no line of its own, but the report must still begin
  // before the registers are shown, as they do not pass through Say.
  if (users) {
    ShowWithName("Breakpoint at ", hit->address);
  } else if (!reporting_) {
    BeginReport();
  }
  commands_.ShowRegisters();
}

// Works as GiveBack does but shows no messages, and the list ends up empty even when the board
// stops answering.
void BreakpointCommands::RestoreAll() {
  // The step over's own first: it is the one most likely to stand in code that runs.
  if (const std::optional<Breakpoint>& own = list_.step_over()) {
    uint8_t now = 0;
    MailboxOutcome outcome = ReadByte(own->address, now);
    if (outcome == MailboxOutcome::kServed && now == kBrkOpcode) outcome = WriteByte(own->address, own->original);
    if (outcome != MailboxOutcome::kServed) return list_.Forget();
  }
  for (std::size_t i = 0; i < list_.count(); ++i) {
    uint8_t now = 0;
    MailboxOutcome outcome = ReadByte(list_[i].address, now);
    if (outcome == MailboxOutcome::kServed && now == kBrkOpcode) outcome = WriteByte(list_[i].address, list_[i].original);
    // A board or monitor that does not answer now will not for the rest either.
    if (outcome != MailboxOutcome::kServed) break;
  }
  list_.Forget();
}

}  // namespace debugger
