/*
 * Sends commands to the board over the serial port and waits for its answers, repeating a failed
 * exchange at most once. RunExchange holds the retry logic: callers give it a send step, a reply
 * step and an ExchangeRule, and it runs RunAttempt, then, where the rule allows, a run of zeros
 * and a second attempt. Replies carry nothing that ties them to a request, so a late byte could
 * pass for the next answer; the flushes and quiet waits between attempts are there for that.
 * Setting the status and switching paging await no answer.
 */
#include "link/board_protocol.h"

namespace board_link {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;

// Command characters: "1" read program, "2" read video, "3" write program, "4" write video.
constexpr uint8_t ReadCommand(MemorySpace space) { return space == MemorySpace::kProgram ? 0x31 : 0x32; }
constexpr uint8_t WriteCommand(MemorySpace space) { return space == MemorySpace::kProgram ? 0x33 : 0x34; }

// A time-out counts under both rules named here, a refusal only under kTimeOutOrRefusal.
bool GoesQuiet(QuietAfter rule, bool timed_out) {
  return rule == QuietAfter::kTimeOutOrRefusal || (rule == QuietAfter::kTimeOut && timed_out);
}

// An XOR of the bytes: 0x31 and 0x32 give 0x03, and no bytes give 0. ReceiveChecked builds the
// same sum as the data arrive.
uint8_t Checksum(const uint8_t* data, uint16_t n) {
  uint8_t sum = 0;
  for (uint16_t i = 0; i < n; ++i) sum ^= data[i];
  return sum;
}

}  // namespace

template <typename SendFrameOnce, typename AwaitReplyOnce>
BoardProtocol::Attempt BoardProtocol::RunAttempt(const ExchangeRule& rule, SendFrameOnce& send,
                                                 AwaitReplyOnce& await_reply) {
  // The order matters: a flush after the drain also drops what arrives while earlier output is
  // leaving, whereas a flush before it leaves those bytes to be read as the reply.
  switch (rule.prepare) {
    case Prepare::kFlush:
      serial_.FlushRx();
      break;
    case Prepare::kDrainThenFlush:
      serial_.WaitTxDrained();
      serial_.FlushRx();
      break;
    case Prepare::kFlushThenDrain:
      serial_.FlushRx();
      serial_.WaitTxDrained();
      break;
  }
  send();
  // Keeps the time the frame takes to leave out of the reply's time limit.
  if (rule.drain_before_reply) serial_.WaitTxDrained();
  return await_reply();
}

// Returns the first attempt if its reply was taken or the rule gives up, otherwise the second,
// whatever it brought.
template <typename SendFrameOnce, typename AwaitReplyOnce>
BoardProtocol::Attempt BoardProtocol::RunExchange(const ExchangeRule& rule, uint32_t longest_reply,
                                                  SendFrameOnce send, AwaitReplyOnce await_reply) {
  const Attempt first = RunAttempt(rule, send, await_reply);
  if (first.reply == Reply::kTaken) return first;
  const bool timed_out = first.reply == Reply::kTimedOut;
  const bool quiet = GoesQuiet(rule.quiet_after, timed_out);
  if (quiet) LetLineGoQuiet(longest_reply);
  // Giving up comes after the quiet wait, so a late reply is taken off the line even when nothing
  // is repeated.
  if ((timed_out ? rule.on_time_out : rule.on_refusal) == OnFailure::kGiveUp) return first;
  SendResyncRun();
  // A reply that began while the zeros went out may still be coming.
  if (quiet && serial_.ReceiveByte(0).received) {
    LetLineGoQuiet(longest_reply);
  } else {
    serial_.FlushRx();
  }
  const Attempt second = RunAttempt(rule, send, await_reply);
  // After a time-out, the reply taken may be the first one, later still, with
  // the repeat's own behind it.
  const bool still_coming = second.reply == Reply::kTaken
                                ? quiet && timed_out
                                : GoesQuiet(rule.quiet_after, second.reply == Reply::kTimedOut);
  // The result is settled by now; this wait serves the next exchange only.
  if (still_coming) LetLineGoQuiet(longest_reply);
  return second;
}

// Drops bytes until none comes within kQuietTicks. The cap, 1 for a single-byte reply and n + 1
// for a read, ends the loop even if the line never falls silent.
void BoardProtocol::LetLineGoQuiet(uint32_t longest_reply) {
  serial_.FlushRx();
  for (uint32_t taken = 0; taken < longest_reply; ++taken) {
    if (!serial_.ReceiveByte(kQuietTicks).received) return;
  }
}

BoardProtocol::Attempt BoardProtocol::AwaitByte(uint16_t ticks) {
  const SerialPort::Received reply = serial_.ReceiveByte(ticks);
  return {reply.received ? Reply::kTaken : Reply::kTimedOut, reply.byte};
}

// Keeps a wrong byte apart from silence, because a rule may repeat after one and give up after the
// other.
BoardProtocol::Attempt BoardProtocol::AwaitAck(uint16_t ticks) {
  const Attempt reply = AwaitByte(ticks);
  if (reply.reply == Reply::kTaken && reply.byte != kAck) return {Reply::kRefused, reply.byte};
  return reply;
}

// The time limit applies to each byte, not to the whole reply. Data are stored as they arrive, so
// after a time-out or a wrong checksum the buffer holds bytes that must not be used.
BoardProtocol::Attempt BoardProtocol::ReceiveChecked(uint16_t n, uint8_t* buffer, bool store_checksum,
                                                     uint16_t ticks) {
  uint8_t running = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const SerialPort::Received byte = serial_.ReceiveByte(ticks);
    if (!byte.received) return {Reply::kTimedOut, 0};
    buffer[i] = byte.byte;
    running ^= byte.byte;
    // A byte arrives about every millisecond: a report every 256 of them is plenty.
    if (read_progress_ != nullptr && (i + 1) % 256 == 0) read_progress_->Report(read_what_, i + 1u, n);
  }
  const SerialPort::Received checksum = serial_.ReceiveByte(ticks);
  if (!checksum.received) return {Reply::kTimedOut, 0};
  if (store_checksum) buffer[n] = checksum.byte;
  return {checksum.byte == running ? Reply::kTaken : Reply::kRefused, checksum.byte};
}

BoardProtocol::Status BoardProtocol::PollStatus() {
  const Attempt reply = RunExchange(
      kStatusPollRule, 1, [this] { serial_.SendFrame(status_poll_frame_); },
      [this] { return AwaitByte(kStatusPollRule.reply_ticks); });
  // AwaitByte takes any value, so a poll fails only by timing out; the 0 is then a filler, not a
  // status.
  if (reply.reply != Reply::kTaken) return {false, 0};
  return {true, reply.byte};
}

void BoardProtocol::SetStatus(uint8_t status) {
  // Earlier output leaves before the shared frame is changed.
  serial_.WaitTxDrained();
  set_status_frame_.bytes[1] = status;
  serial_.SendFrame(set_status_frame_);
}

void BoardProtocol::SendPaging(bool on) {
  serial_.WaitTxDrained();
  serial_.SendFrame(on ? paging_on_frame_ : paging_off_frame_);
}

bool BoardProtocol::SendReady() {
  const Attempt reply = RunExchange(
      kReadyRule, 1, [this] { serial_.SendFrame(ready_frame_); }, [this] { return AwaitAck(kReadyRule.reply_ticks); });
  return reply.reply == Reply::kTaken;
}

void BoardProtocol::Resync() {
  SendResyncRun();
  serial_.FlushRx();
}

// Returns only once the zeros have left, so that callers can then flush or check what came in
// meanwhile.
void BoardProtocol::SendResyncRun() {
  for (uint16_t i = 0; i < kResyncRunLength; ++i) serial_.SendByte(0x00);
  serial_.WaitTxDrained();
}

// The length counts the data alone: a write of 256 bytes sends 6 header bytes, the data and a
// checksum, 263 in all.
void BoardProtocol::SendMemoryHeader(uint8_t command, uint16_t address, uint16_t n) {
  serial_.SendByte(command);
  serial_.SendWord(address);
  serial_.SendWord(n);
  serial_.SendByte(kCarriageReturn);
}

bool BoardProtocol::WriteMemory(MemorySpace space, uint16_t address, const uint8_t* data, uint16_t n,
                                ExchangeKind kind) {
  const ExchangeRule& rule = RulesOf(kind).write;
  // A repeat sends the same command, address, length, data and checksum again.
  const uint8_t checksum = Checksum(data, n);
  const auto send = [&] {
    SendMemoryHeader(WriteCommand(space), address, n);
    serial_.SendFrame(data, n);
    serial_.SendByte(checksum);
  };
  return RunExchange(rule, 1, send, [&] { return AwaitAck(rule.reply_ticks); }).reply == Reply::kTaken;
}

bool BoardProtocol::ReadMemory(MemorySpace space, uint16_t address, uint16_t n, uint8_t* buffer,
                               ExchangeKind kind) {
  const ExchangeRule& rule = RulesOf(kind).read;
  // A repeated read overwrites the buffer from its start.
  const bool store_checksum = kind == ExchangeKind::kTransfer;
  const auto send = [&] { SendMemoryHeader(ReadCommand(space), address, n); };
  const auto await_reply = [&] { return ReceiveChecked(n, buffer, store_checksum, rule.reply_ticks); };
  // The longest late reply is the data and the checksum, 0x5001 bytes for a read of 0x5000.
  return RunExchange(rule, n + 1u, send, await_reply).reply == Reply::kTaken;
}

}  // namespace board_link
