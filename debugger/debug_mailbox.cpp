/*
 * Carries one command at a time through the mailbox: the setters fill MailboxImage, and
 * RunMailboxCommand writes it to the board, waits, reads the block into MailboxReply and judges
 * the marker there. The reply has its own buffer, so reading it leaves the image ready for the
 * next request.
 */
#include "debugger/debug_mailbox.h"

namespace debugger {
namespace {

// The monitor's time to serve the block, counted from the board's answer.
constexpr uint16_t kServeTicks = 2;
constexpr uint8_t kBlockCount = 16;

// The outcome's value is the index, so the order must follow the enum.
constexpr const char* kOutcomeMessages[] = {
    nullptr,
    "The debugger board isn't communicating.",
    "The debug software in the machine didn't respond.",
};
static_assert(std::size(kOutcomeMessages) == static_cast<size_t>(MailboxOutcome::kNotServed) + 1);

}  // namespace

const char* MessageOf(MailboxOutcome outcome) { return kOutcomeMessages[static_cast<size_t>(outcome)]; }

bool MailboxExchange::PostMailbox() {
  const bool acknowledged = protocol_.WriteMemory(board_link::MemorySpace::kProgram, DebugMailbox,
                                                  MailboxImage.data(), kMailboxSize,
                                                  board_link::ExchangeKind::kMailbox);
  ticks_.Delay(kServeTicks);
  return acknowledged;
}

bool MailboxExchange::FetchMailbox() {
  return protocol_.ReadMemory(board_link::MemorySpace::kProgram, DebugMailbox, kMailboxSize, MailboxReply.data(),
                              board_link::ExchangeKind::kMailbox);
}

MailboxOutcome MailboxExchange::RunMailboxCommand() {
  // An unacknowledged write skips the read, though its delay has already passed.
  if (!PostMailbox() || !FetchMailbox()) return MailboxOutcome::kNotCommunicating;
  // An untouched marker reads as 0xAA55, low byte first.
  if (ReplyWord(kPendingMarker) != 0) return MailboxOutcome::kNotServed;
  return MailboxOutcome::kServed;
}

MailboxOutcome MailboxExchange::ReadBlock16(uint16_t address) {
  SetCommand(MailboxCode::kCodeReadProgram);
  SetCount(kBlockCount);
  SetAddress(address);
  return RunMailboxCommand();
}

}  // namespace debugger
