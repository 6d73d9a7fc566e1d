#include "link/board_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support/link_test_rig.h"

namespace board_link {
namespace {

using namespace board_link::bench;
using board::ReplyKind;

const std::vector<uint8_t> kPollFrame = {0x3B, 0x0D};
const std::vector<uint8_t> kReadyFrame = {0x35, 0x0D};

constexpr uint16_t kWriteAddress = 0x1234;
constexpr uint16_t kReadAddress = 0x0100;
constexpr uint16_t kReadLength = 16;
constexpr uint8_t kAckToNak = kAck ^ kNak;

using Operation = std::function<bool(LinkRig&)>;
using FaultSetup = std::function<void(board::Faults&)>;

const std::vector<uint8_t> kWriteData = Pattern(16, 40);
const std::vector<uint8_t> kBlock = Pattern(kLargestTransferBlock, 90);

bool WriteVideo(LinkRig& rig, const std::vector<uint8_t>& data, ExchangeKind kind) {
  return rig.protocol.WriteMemory(MemorySpace::kVideo, kWriteAddress, data.data(),
                                  static_cast<uint16_t>(data.size()), kind);
}

// Reads kReadLength bytes of program memory into a buffer of exactly the size
// the kind allows, and checks what came against the board's memory.
bool ReadProgram(LinkRig& rig, ExchangeKind kind) {
  const std::size_t size = kReadLength + (kind == ExchangeKind::kTransfer ? 1 : 0);
  std::vector<uint8_t> buffer(size, 0xEE);
  const bool ok = rig.protocol.ReadMemory(MemorySpace::kProgram, kReadAddress, kReadLength, buffer.data(), kind);
  if (ok) {
    const auto memory = rig.board().program_memory().subspan(kReadAddress, kReadLength);
    const std::vector<uint8_t> expected(memory.begin(), memory.end());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + kReadLength), expected);
    if (kind == ExchangeKind::kTransfer) {
      EXPECT_EQ(buffer[kReadLength], Xor(expected)) << "the checksum behind the data";
    }
  }
  return ok;
}

void FillProgramMemory(board::Board& board) {
  const std::vector<uint8_t> pattern = Pattern(board::kMemorySize, 3);
  std::copy(pattern.begin(), pattern.end(), board.program_memory().begin());
}

// Lets time pass to a timer tick and on, so that the exchange sent next begins
// its wait for the reply shortly after a tick: the `before_wait` bytes of its
// frame that go out first then end three characters after that tick. Most
// exchanges wait once the frame's last byte is in the UART, one or two
// characters before it arrives; a mailbox read waits from the moment its frame
// is queued (no bytes before the wait). A time-out of N ticks then ends on the
// Nth tick after that one, and one of N - 1 ticks a whole tick earlier.
constexpr Nanos kWaitAfterTick = 3 * kChar;
void PlaceWaitJustAfterATick(LinkRig& rig, std::size_t before_wait) {
  rig.RunToTick();
  const Nanos frame_time = static_cast<Nanos>(before_wait) * kChar;
  rig.RunFor((kWaitAfterTick + kTick - frame_time % kTick) % kTick);
}

// Where the exchange's first attempt ended: the first of the resynchronisation's
// zeros, a character after the time-out, or the return when there is no repeat.
// `tick` is the one the wait began after; a character either way covers the
// zero's time on the line and the rounding of tick times.
void ExpectTimeOut(Nanos tick, Nanos attempt_end, uint16_t ticks) {
  EXPECT_GT(attempt_end - tick, ticks * kTick - kChar) << "a time-out of " << ticks << " ticks";
  EXPECT_LT(attempt_end - tick, ticks * kTick + 2 * kChar) << "a time-out of " << ticks << " ticks";
}

TEST(PollStatus, AnyByteIsTheStatusAckAndNakIncluded) {
  auto rig = std::make_unique<LinkRig>();
  for (uint8_t status : std::initializer_list<uint8_t>{0x00, 0x06, 0x15, 0x3B, 0xFF}) {
    SCOPED_TRACE(int{status});
    rig->board_line.ClearTraffic();
    rig->board().set_status(status);
    const BoardProtocol::Status polled = rig->protocol.PollStatus();
    EXPECT_TRUE(polled.answered);
    EXPECT_EQ(polled.status, status);
    EXPECT_EQ(Describe(rig->ToBoard()), Describe(kPollFrame)) << "asked once, no resynchronisation";
  }
}

TEST(PollStatus, AnAnswerOnlyAfterTheFirstTimeOutIsFlushedAndTheRepeatsReplyReturned) {
  auto rig = std::make_unique<LinkRig>();
  rig->board().set_status(0x42);
  // The first reply comes after the PC has given up on it, and differs from the second.
  rig->board().faults().ReplyLate(3 * kTick + kChar, ReplyKind::kStatusPoll);
  rig->board().faults().DamageByte(board::kLastByte, 0xFF, ReplyKind::kStatusPoll);

  const BoardProtocol::Status polled = rig->protocol.PollStatus();
  EXPECT_TRUE(polled.answered);
  EXPECT_EQ(polled.status, 0x42);
  EXPECT_EQ(Describe(rig->ToBoard()), Describe(kPollFrame + kResyncRun + kPollFrame));
  EXPECT_EQ(Describe(rig->FromBoard()), "BD 42");
}

TEST(Resync, SendsTheRunAtLineRateAndDiscardsWhatArrivedMeanwhile) {
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted);
  rig->scripted_line.DeliverBytes({0x11, 0x22, 0x33}, rig->Now() + 100 * platform::kMillisecond);
  const Nanos start = rig->Now();
  rig->protocol.Resync();
  rig->RunFor(10 * platform::kMillisecond);
  const auto& sent = rig->scripted_line.sent();
  ASSERT_EQ(Describe(rig->scripted_line.sent_bytes()), "00*522");
  for (std::size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(sent[i].time, start + static_cast<Nanos>(i + 1) * kChar);
  EXPECT_EQ(rig->serial.receive_queue().Count(), 0);
}

TEST(BoardProtocolFrames, EachCommandGoesOutAsItsFrameAndTakesEffect) {
  struct Case {
    const char* what;
    Operation op;
    std::string frame;
    std::function<void(LinkRig&)> check;
  };
  const std::vector<uint8_t> data = {0x01, 0x02, 0x04};
  const Case cases[] = {
      {"status poll", [](LinkRig& r) { return r.protocol.PollStatus().answered; }, "3B 0D", nullptr},
      {"set status", [](LinkRig& r) { r.protocol.SetStatus(0x5A); return true; }, "3A 5A 0D",
       [](LinkRig& r) { EXPECT_EQ(r.board().status(), 0x5A); }},
      {"paging on", [](LinkRig& r) { r.protocol.SendPaging(true); return true; }, "37 0D",
       [](LinkRig& r) { EXPECT_TRUE(r.board().paging()); }},
      {"paging off", [](LinkRig& r) { r.protocol.SendPaging(false); return true; }, "36 0D",
       [](LinkRig& r) { EXPECT_FALSE(r.board().paging()); }},
      {"ready", [](LinkRig& r) { return r.protocol.SendReady(); }, "35 0D", nullptr},
      // The checksum covers only the data: 01 ^ 02 ^ 04 = 07.
      {"write program memory, transfer",
       [&](LinkRig& r) { return r.protocol.WriteMemory(MemorySpace::kProgram, 0x1234, data.data(), 3, ExchangeKind::kTransfer); },
       "33 34 12 03 00 0D 01 02 04 07",
       [](LinkRig& r) { EXPECT_EQ(r.board().program_memory()[0x1236], 0x04); }},
      {"write video memory, mailbox",
       [&](LinkRig& r) { return r.protocol.WriteMemory(MemorySpace::kVideo, 0x1FF0, data.data(), 3, ExchangeKind::kMailbox); },
       "34 F0 1F 03 00 0D 01 02 04 07",
       [](LinkRig& r) { EXPECT_EQ(r.board().video_memory()[0x1FF1], 0x02); }},
      {"read program memory, mailbox",
       [](LinkRig& r) {
         uint8_t buffer[25];
         return r.protocol.ReadMemory(MemorySpace::kProgram, 0x7FE0, 25, buffer, ExchangeKind::kMailbox);
       },
       "31 E0 7F 19 00 0D", nullptr},
      {"read video memory, transfer",
       [](LinkRig& r) {
         std::vector<uint8_t> buffer(0x2001);
         return r.protocol.ReadMemory(MemorySpace::kVideo, 0x0000, 0x2000, buffer.data(), ExchangeKind::kTransfer);
       },
       "32 00 00 00 20 0D", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rig = std::make_unique<LinkRig>();
    EXPECT_TRUE(c.op(*rig));
    rig->RunFor(10 * platform::kMillisecond);
    EXPECT_EQ(Describe(rig->ToBoard()), c.frame);
    if (c.check) c.check(*rig);
  }
}

TEST(SetStatus, WaitsUntilAnEarlierFrameIsHandedToTheUartThenQueuesItsOwn) {
  auto rig = std::make_unique<LinkRig>();
  const std::vector<uint8_t> earlier = WriteFrame('4', 0x0000, Pattern(200));
  const Nanos start = rig->Now();
  rig->serial.SendFrame(earlier.data(), static_cast<uint16_t>(earlier.size()));
  rig->protocol.SetStatus(0x42);
  // The earlier frame's last byte went into the holding register behind the one before it.
  EXPECT_EQ(rig->Now(), start + static_cast<Nanos>(earlier.size() - 2) * kChar);
  EXPECT_EQ(rig->serial.transmit_queue().Count(), 3);

  rig->RunFor(10 * platform::kMillisecond);
  EXPECT_EQ(rig->ToBoard(), (earlier + std::vector<uint8_t>{0x3A, 0x42, 0x0D}));
  const std::vector<Nanos> times = rig->ToBoardTimes();
  EXPECT_EQ(times.back(), start + static_cast<Nanos>(times.size()) * kChar) << "no gap before the status frame";
  EXPECT_EQ(rig->board().status(), 0x42);
}

// Against a board without power: which exchanges resynchronise and repeat once,
// and how long each waits for its reply. A memory command then lets the line
// go quiet (silent for two ticks) before it sends the zeros or gives up.
TEST(BoardProtocolSilentBoard, ExchangesThatMayRepeatDoSoOnceAfterTheirTimeOut) {
  struct Case {
    const char* what;
    Operation op;
    std::vector<uint8_t> frame;
    bool repeats;
    uint16_t reply_ticks;  // the protocol's time-out for this reply
    uint16_t quiet_ticks;  // the wait for a quiet line behind it
    bool waits_when_queued = false;  // not once the frame has drained
  };
  const Case cases[] = {
      {"status poll", [](LinkRig& r) { return r.protocol.PollStatus().answered; }, kPollFrame, true, 3, 0},
      {"ready", [](LinkRig& r) { return r.protocol.SendReady(); }, kReadyFrame, true, 3, 0},
      {"write, transfer, a whole block", [](LinkRig& r) { return WriteVideo(r, kBlock, ExchangeKind::kTransfer); },
       WriteFrame('4', kWriteAddress, kBlock), true, 3, kQuietTicks},
      {"write, mailbox", [](LinkRig& r) { return WriteVideo(r, kWriteData, ExchangeKind::kMailbox); },
       WriteFrame('4', kWriteAddress, kWriteData), true, 2, kQuietTicks},
      {"read, transfer", [](LinkRig& r) { return ReadProgram(r, ExchangeKind::kTransfer); },
       MemoryHeader('1', kReadAddress, kReadLength), true, 2, kQuietTicks},
      {"read, mailbox", [](LinkRig& r) { return ReadProgram(r, ExchangeKind::kMailbox); },
       MemoryHeader('1', kReadAddress, kReadLength), false, 2, kQuietTicks, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rig = std::make_unique<LinkRig>();
    rig->board().faults().silent = true;
    PlaceWaitJustAfterATick(*rig, c.waits_when_queued ? 0 : c.frame.size());
    const Nanos started = rig->Now();
    EXPECT_FALSE(c.op(*rig));
    const Nanos returned = rig->Now();
    rig->RunFor(10 * platform::kMillisecond);

    const std::vector<uint8_t> expected = c.repeats ? c.frame + kResyncRun + c.frame : c.frame;
    ASSERT_EQ(Describe(rig->ToBoard()), Describe(expected));
    const std::vector<Nanos> times = rig->ToBoardTimes();
    const Nanos tick = (c.waits_when_queued ? started : times[c.frame.size() - 1]) - kWaitAfterTick;
    ExpectTimeOut(tick, c.repeats ? times[c.frame.size()] : returned,
                  static_cast<uint16_t>(c.reply_ticks + c.quiet_ticks));
    // Apart from the wait for the reply, every byte follows the one before at line rate.
    for (std::size_t i = 1; i < times.size(); ++i) {
      if (i == c.frame.size()) continue;
      ASSERT_EQ(times[i] - times[i - 1], kChar) << "byte " << i;
    }
  }
}

// The replies that decide an exchange's outcome, kind by kind.
TEST(BoardProtocolReplies, RefusalsTimeOutsAndBadChecksumsRepeatOnlyWhereTheKindSaysSo) {
  struct Case {
    const char* what;
    Operation op;
    std::vector<uint8_t> frame;
    FaultSetup faults;
    bool result;
    bool repeats;
  };
  const auto transfer_write = [](LinkRig& r) { return WriteVideo(r, kWriteData, ExchangeKind::kTransfer); };
  const auto mailbox_write = [](LinkRig& r) { return WriteVideo(r, kWriteData, ExchangeKind::kMailbox); };
  const auto transfer_read = [](LinkRig& r) { return ReadProgram(r, ExchangeKind::kTransfer); };
  const auto mailbox_read = [](LinkRig& r) { return ReadProgram(r, ExchangeKind::kMailbox); };
  const auto ready = [](LinkRig& r) { return r.protocol.SendReady(); };
  const std::vector<uint8_t> write_frame = WriteFrame('4', kWriteAddress, kWriteData);
  const std::vector<uint8_t> read_frame = MemoryHeader('1', kReadAddress, kReadLength);
  const Nanos too_late = 4 * kTick;  // past every reply time-out
  // A first reply too late uses up the repeat, and the repeat is refused.
  const FaultSetup late_then_refused = [&](board::Faults& f) {
    f.ReplyLate(too_late, ReplyKind::kWrite);
    f.RefuseWrites(2);
  };
  const Case cases[] = {
      {"ready: ACK", ready, kReadyFrame, nullptr, true, false},
      {"ready: NAK is not repeated", ready, kReadyFrame,
       [](board::Faults& f) { f.DamageByte(board::kLastByte, kAckToNak, ReplyKind::kReady); }, false, false},
      {"ready: late once", ready, kReadyFrame, [&](board::Faults& f) { f.ReplyLate(too_late, ReplyKind::kReady); },
       true, true},

      {"transfer write: ACK", transfer_write, write_frame, nullptr, true, false},
      {"transfer write: refused once", transfer_write, write_frame, [](board::Faults& f) { f.RefuseWrites(1); }, true,
       true},
      {"transfer write: refused twice", transfer_write, write_frame, [](board::Faults& f) { f.RefuseWrites(2); },
       false, true},
      {"transfer write: a damaged ACK is a refusal", transfer_write, write_frame,
       [](board::Faults& f) { f.DamageByte(board::kLastByte, 0x01, ReplyKind::kWrite); }, true, true},
      {"transfer write: late once", transfer_write, write_frame,
       [&](board::Faults& f) { f.ReplyLate(too_late, ReplyKind::kWrite); }, true, true},
      {"transfer write: late, then refused, the repeat used up", transfer_write, write_frame,
       late_then_refused, false, true},

      {"mailbox write: ACK", mailbox_write, write_frame, nullptr, true, false},
      {"mailbox write: refused fails at once", mailbox_write, write_frame,
       [](board::Faults& f) { f.RefuseWrites(1); }, false, false},
      // 3 ticks: enough for a transfer write, past the mailbox's 2.
      {"mailbox write: late once", mailbox_write, write_frame,
       [](board::Faults& f) { f.ReplyLate(3 * kTick, ReplyKind::kWrite); }, true, true},
      {"mailbox write: late, then refused", mailbox_write, write_frame,
       late_then_refused, false, true},

      {"transfer read: whole", transfer_read, read_frame, nullptr, true, false},
      {"transfer read: a wrong checksum once", transfer_read, read_frame,
       [](board::Faults& f) { f.DamageByte(5, 0x10, ReplyKind::kRead); }, true, true},
      {"transfer read: the checksum byte lost once", transfer_read, read_frame,
       [](board::Faults& f) { f.DropByte(board::kLastByte, ReplyKind::kRead); }, true, true},
      {"transfer read: late once", transfer_read, read_frame,
       [&](board::Faults& f) { f.ReplyLate(too_late, ReplyKind::kRead); }, true, true},
      {"transfer read: a wrong checksum twice", transfer_read, read_frame,
       [](board::Faults& f) { f.DamageByte(board::kLastByte, 0x10, ReplyKind::kRead, 2); }, false, true},
      {"transfer read: a data byte lost twice", transfer_read, read_frame,
       [](board::Faults& f) { f.DropByte(3, ReplyKind::kRead, 2); }, false, true},
      {"transfer read: late, then a wrong checksum", transfer_read, read_frame,
       [&](board::Faults& f) {
         f.ReplyLate(too_late, ReplyKind::kRead);
         f.DamageByte(0, 0x10, ReplyKind::kRead, 2);
       },
       false, true},

      {"mailbox read: whole", mailbox_read, read_frame, nullptr, true, false},
      {"mailbox read: a wrong checksum fails at once", mailbox_read, read_frame,
       [](board::Faults& f) { f.DamageByte(board::kLastByte, 0x80, ReplyKind::kRead); }, false, false},
      {"mailbox read: the checksum byte lost", mailbox_read, read_frame,
       [](board::Faults& f) { f.DropByte(board::kLastByte, ReplyKind::kRead); }, false, false},
      {"mailbox read: a data byte lost", mailbox_read, read_frame,
       [](board::Faults& f) { f.DropByte(0, ReplyKind::kRead); }, false, false},
      {"mailbox read: late", mailbox_read, read_frame,
       [](board::Faults& f) { f.ReplyLate(3 * kTick, ReplyKind::kRead); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rig = std::make_unique<LinkRig>();
    FillProgramMemory(rig->board());
    if (c.faults) c.faults(rig->board().faults());
    EXPECT_EQ(c.op(*rig), c.result);
    rig->RunFor(10 * platform::kMillisecond);
    const std::vector<uint8_t> expected = c.repeats ? c.frame + kResyncRun + c.frame : c.frame;
    EXPECT_EQ(Describe(rig->ToBoard()), Describe(expected));
    if (c.result && c.frame == write_frame) {
      const auto stored = rig->board().video_memory().subspan(kWriteAddress, kWriteData.size());
      EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), kWriteData);
    }
  }
}


// A board that starts a read's reply just after the PC has given up on it and
// then sends all of it, as a late board does: the read fails, or returns
// exactly the board's data, and so does the read after it. No run of the
// abandoned reply's bytes (whose XOR, with the checksum, is 0 over any n + 1
// of them in a row) is ever taken for another reply.
TEST(BoardProtocolLateReply, NoByteOfAnAbandonedReplyIsTakenForALaterOne) {
  struct Case {
    const char* what;
    ExchangeKind kind;
    uint16_t n;
    Nanos after_time_out;  // when the late reply's first byte has arrived
  };
  // A download's size: its reply outlasts the run of zeros.
  constexpr uint16_t kDownload = 0x2000;
  // The run of zeros follows two ticks of quiet after the time-out.
  constexpr Nanos kZerosEnd = kQuietTicks * kTick + kResyncRunLength * kChar;
  const Case cases[] = {
      {"transfer read: a character after the time-out", ExchangeKind::kTransfer, kDownload, kChar},
      {"transfer read: half a tick after", ExchangeKind::kTransfer, kDownload, kTick / 2},
      {"transfer read: during the run of zeros", ExchangeKind::kTransfer, kDownload, 6 * kTick},
      {"transfer read: as the run of zeros ends", ExchangeKind::kTransfer, kDownload, kZerosEnd - 3 * kChar},
      {"transfer read: once the repeat has gone out", ExchangeKind::kTransfer, kDownload, kZerosEnd + 10 * kChar},
      {"editor mailbox read: a character after", ExchangeKind::kMailbox, 16, kChar},
      {"debug mailbox read: a character after", ExchangeKind::kMailbox, 25, kChar},
      {"debug mailbox read: five characters after", ExchangeKind::kMailbox, 25, 5 * kChar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t size = c.n + (c.kind == ExchangeKind::kTransfer ? 1u : 0u);
    const std::size_t before_wait = c.kind == ExchangeKind::kTransfer ? kMemoryFrameHeader : 0;
    const auto read = [&](LinkRig& rig) {
      std::vector<uint8_t> buffer(size);
      const bool ok = rig.protocol.ReadMemory(MemorySpace::kVideo, 0x0000, c.n, buffer.data(), c.kind);
      buffer.resize(c.n);
      return ok ? buffer : std::vector<uint8_t>{};
    };
    // The tick the wait for the reply begins after.
    const auto place_wait = [&](LinkRig& rig) {
      PlaceWaitJustAfterATick(rig, before_wait);
      return rig.Now() + static_cast<Nanos>(before_wait) * kChar - kWaitAfterTick;
    };
    Nanos on_time = 0;
    {
      auto rig = std::make_unique<LinkRig>();
      const Nanos tick = place_wait(*rig);
      ASSERT_FALSE(read(*rig).empty());
      on_time = rig->board_line.traffic()[before_wait == 0 ? kMemoryFrameHeader : before_wait].time - tick;
    }
    auto rig = std::make_unique<LinkRig>();
    const std::vector<uint8_t> expected = UnrepeatingBytes(c.n);
    std::copy(expected.begin(), expected.end(), rig->board().video_memory().begin());
    const Nanos tick = place_wait(*rig);
    const Nanos time_out = tick + kReadByteTicks * kTick;
    rig->board().faults().ReplyLate(time_out + c.after_time_out - (tick + on_time), ReplyKind::kRead);

    rig->board().set_status(0x5A);
    const std::vector<uint8_t> first = read(*rig);
    // Then, as in the main loop, the board is polled; and read again.
    const BoardProtocol::Status polled = rig->protocol.PollStatus();
    const std::vector<uint8_t> next = read(*rig);
    const auto& traffic = rig->board_line.traffic();
    const auto late = std::find_if(traffic.begin(), traffic.end(), [](const auto& t) { return !t.to_board; });
    ASSERT_NE(late, traffic.end());
    EXPECT_EQ(late->time, time_out + c.after_time_out) << "the late reply begins where the case says";
    if (!first.empty()) {
      EXPECT_TRUE(first == expected) << "the first read returned a rotated copy";
    }
    EXPECT_TRUE(polled.answered && polled.status == 0x5A) << "the poll after it: " << int{polled.status};
    EXPECT_TRUE(next == expected) << "the read after it: " << (next.empty() ? "failed" : "a rotated copy");
  }
}

// quiv stopped for 5 s at any point of a mailbox exchange, whose time-outs
// are the shortest (2 ticks, with no repeat for a read): the PC carries on
// where it stopped, and the exchange succeeds as if nothing had happened.
TEST(BoardProtocolStall, AStallInTheMiddleOfAMailboxExchangeDoesNotFailIt) {
  const std::vector<uint8_t> write_frame = WriteFrame('4', kWriteAddress, kWriteData);
  const std::vector<uint8_t> read_frame = MemoryHeader('1', kReadAddress, kReadLength);
  const struct {
    const char* what;
    Operation op;
    std::vector<uint8_t> frame;
    Nanos at;  // from the exchange's start
  } cases[] = {
      {"write: the frame on the line", [](LinkRig& r) { return WriteVideo(r, kWriteData, ExchangeKind::kMailbox); },
       write_frame, 5 * kChar},
      {"write: the acknowledgement awaited", [](LinkRig& r) { return WriteVideo(r, kWriteData, ExchangeKind::kMailbox); },
       write_frame, 23 * kChar + kChar / 2},
      {"read: the frame on the line", [](LinkRig& r) { return ReadProgram(r, ExchangeKind::kMailbox); }, read_frame,
       3 * kChar},
      {"read: in the middle of the reply", [](LinkRig& r) { return ReadProgram(r, ExchangeKind::kMailbox); },
       read_frame, 6 * kChar + 9 * kChar},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto rig = std::make_unique<LinkRig>();
    FillProgramMemory(rig->board());
    rig->clock.StallAt(rig->Now() + c.at, 5 * platform::kSecond);
    EXPECT_TRUE(c.op(*rig));
    EXPECT_EQ(Describe(rig->ToBoard()), Describe(c.frame)) << "no resynchronisation, no repeat";
  }
}

}  // namespace
}  // namespace board_link
