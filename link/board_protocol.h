// What the PC says to the debugger board: status poll, set status, ready,
// paging on and off, and the memory read and write commands with their XOR
// checksum, acknowledgement, time-outs, resynchronisation and single repeat.
#pragma once

#include <array>
#include <cstdint>

#include <string_view>

#include "link/serial_port.h"
#include "platform/pc/progress.h"

namespace board_link {

inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint16_t kResyncRunLength = 0x20A;  // 522 zero bytes
inline constexpr uint16_t kStatusReplyTicks = 3;
inline constexpr uint16_t kReadyReplyTicks = 3;
inline constexpr uint16_t kTransferWriteReplyTicks = 3;
inline constexpr uint16_t kMailboxWriteReplyTicks = 2;
inline constexpr uint16_t kReadByteTicks = 2;
inline constexpr uint16_t kLargestTransferBlock = 512;
inline constexpr uint16_t kMemoryFrameHeader = 6;  // command, address, length, CR
// The line is quiet once it has been silent this long: the wait a read gives
// each byte of its reply, so a byte later than that belongs to no reply.
inline constexpr uint16_t kQuietTicks = kReadByteTicks;

enum class MemorySpace : uint8_t { kProgram, kVideo };

// File transfers repeat a refused write and a bad read; mailboxes give up at once.
enum class ExchangeKind : uint8_t { kTransfer, kMailbox };

// What follows an attempt whose reply did not come, or came as a refusal.
enum class OnFailure : uint8_t {
  kGiveUp,
  kResyncAndRepeat,  // the run of zero bytes, then the whole exchange once more, never twice
};

// What the line gets before the frame goes out: stale received bytes go, and a
// transfer first lets whatever is still queued leave.
enum class Prepare : uint8_t { kFlush, kDrainThenFlush, kFlushThenDrain };

// Which failed attempts may leave a reply still coming: a board that answers
// after the time-out goes on sending, and a read whose checksum failed may
// have started in the wrong place. The line is then let go quiet before
// anything else is sent or the exchange gives up, so that no byte of the
// abandoned reply can be taken for a later one.
enum class QuietAfter : uint8_t { kNothing, kTimeOut, kTimeOutOrRefusal };

// The rules of one exchange. A refusal is any reply byte but ACK to a write or
// to the ready frame, or a read reply whose checksum does not match.
struct ExchangeRule {
  Prepare prepare;
  bool drain_before_reply;  // the wait for the reply starts once the frame has left the queue
  uint16_t reply_ticks;     // for a read, the wait for each byte of the reply
  OnFailure on_time_out;
  OnFailure on_refusal;
  QuietAfter quiet_after;
};

// Any byte is a status, so a poll is never refused. A late one-byte reply
// lands in the run of zeros and goes with its flush.
inline constexpr ExchangeRule kStatusPollRule{Prepare::kFlush,           true, kStatusReplyTicks,
                                              OnFailure::kResyncAndRepeat, OnFailure::kGiveUp, QuietAfter::kNothing};
inline constexpr ExchangeRule kReadyRule{Prepare::kFlush,           true, kReadyReplyTicks,
                                         OnFailure::kResyncAndRepeat, OnFailure::kGiveUp, QuietAfter::kNothing};

struct MemoryCommandRules {
  ExchangeKind kind;
  ExchangeRule write;
  ExchangeRule read;
};

// One row for each ExchangeKind, in its order.
inline constexpr std::array<MemoryCommandRules, 2> kMemoryCommandRules = {{
    // A refused write has had its answer: nothing more is coming.
    {ExchangeKind::kTransfer,
     {Prepare::kDrainThenFlush, true, kTransferWriteReplyTicks, OnFailure::kResyncAndRepeat,
      OnFailure::kResyncAndRepeat, QuietAfter::kTimeOut},
     {Prepare::kDrainThenFlush, true, kReadByteTicks, OnFailure::kResyncAndRepeat, OnFailure::kResyncAndRepeat,
      QuietAfter::kTimeOutOrRefusal}},
    // The mailbox read's reply may start while its short frame is still going out.
    {ExchangeKind::kMailbox,
     {Prepare::kFlush, true, kMailboxWriteReplyTicks, OnFailure::kResyncAndRepeat, OnFailure::kGiveUp,
      QuietAfter::kTimeOut},
     {Prepare::kFlushThenDrain, false, kReadByteTicks, OnFailure::kGiveUp, OnFailure::kGiveUp,
      QuietAfter::kTimeOutOrRefusal}},
}};
constexpr const MemoryCommandRules& RulesOf(ExchangeKind kind) {
  return kMemoryCommandRules[static_cast<uint8_t>(kind)];
}
static_assert(RulesOf(ExchangeKind::kTransfer).kind == ExchangeKind::kTransfer &&
              RulesOf(ExchangeKind::kMailbox).kind == ExchangeKind::kMailbox);

class BoardProtocol {
 public:
  explicit BoardProtocol(SerialPort& serial) : serial_(serial) {}

  struct Status {
    bool answered;
    uint8_t status;
  };
  Status PollStatus();
  void SetStatus(uint8_t status);
  void SendPaging(bool on);
  bool SendReady();
  void Resync();
  // While set, the bytes of each memory read are reported as they arrive, as
  // `what` (a download's file); null: nothing is reported.
  void ReportReadsTo(platform::Progress* progress, std::string_view what) {
    read_progress_ = progress;
    read_what_ = what;
  }

  bool WriteMemory(MemorySpace space, uint16_t address, const uint8_t* data, uint16_t n, ExchangeKind kind);
  // `buffer` holds n + 1 bytes for a Transfer (the checksum lands behind the data), n for a Mailbox.
  bool ReadMemory(MemorySpace space, uint16_t address, uint16_t n, uint8_t* buffer, ExchangeKind kind);

 private:
  enum class Reply : uint8_t { kTaken, kTimedOut, kRefused };
  struct Attempt {
    Reply reply;
    uint8_t byte;  // the reply byte, when one came
  };

  // One exchange under its rule: the line prepared, the frame sent, the reply
  // awaited; then, where the rule says so, the run of zero bytes and the whole
  // exchange once more. The single repeat lives here and nowhere else.
  // `longest_reply` is the reply's length in bytes: the most a board that
  // answers late can still be sending.
  template <typename SendFrameOnce, typename AwaitReplyOnce>
  Attempt RunExchange(const ExchangeRule& rule, uint32_t longest_reply, SendFrameOnce send,
                      AwaitReplyOnce await_reply);
  template <typename SendFrameOnce, typename AwaitReplyOnce>
  Attempt RunAttempt(const ExchangeRule& rule, SendFrameOnce& send, AwaitReplyOnce& await_reply);
  // One reply byte: any byte is taken.
  Attempt AwaitByte(uint16_t ticks);
  // One reply byte: ACK is taken, any other byte is a refusal.
  Attempt AwaitAck(uint16_t ticks);
  // n bytes, then the checksum, each within `ticks`; a mismatch is a refusal.
  Attempt ReceiveChecked(uint16_t n, uint8_t* buffer, bool store_checksum, uint16_t ticks);
  void SendMemoryHeader(uint8_t command, uint16_t address, uint16_t n);
  // The 522 zeros, queued and handed to the UART.
  void SendResyncRun();
  // Takes and discards what arrives until the line has been silent for
  // kQuietTicks, or `longest_reply` more bytes have come (a line that never
  // stops is not waited on for ever).
  void LetLineGoQuiet(uint32_t longest_reply);

  SerialPort& serial_;
  platform::Progress* read_progress_ = nullptr;
  std::string_view read_what_;
  CommandFrame<2> status_poll_frame_{2, {0x3B, 0x0D}};
  CommandFrame<3> set_status_frame_{3, {0x3A, 0x00, 0x0D}};
  CommandFrame<2> ready_frame_{2, {0x35, 0x0D}};
  CommandFrame<2> paging_on_frame_{2, {0x37, 0x0D}};
  CommandFrame<2> paging_off_frame_{2, {0x36, 0x0D}};
};

}  // namespace board_link
