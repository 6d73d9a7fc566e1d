/*
 * Checks the mailbox exchange byte for byte against a simulated board, including the time between
 * write and read. Each test builds its own rig, installs a hook that plays the editor, runs an
 * exchange and compares the recorded traffic with frames assembled from the expected request
 * block. The failure test also injects board faults, to pin down which failures are repeated and
 * what has been sent by the time false is returned.
 */
#include "graphics/editor_mailbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support/editor_test_rig.h"

namespace graphics {
namespace {

using namespace board_link::bench;
using board::ReplyKind;
using test::MailboxRig;

// The read is the same in all exchanges, so one constant serves the whole file.
const std::vector<uint8_t> kReadFrame = MemoryHeader(0x32, 0x1FF0, 16);

std::vector<uint8_t> Bytes(const MailboxBlock& block) { return std::vector<uint8_t>(block.begin(), block.end()); }
std::vector<uint8_t> WriteFrameOf(const MailboxBlock& request) { return WriteFrame(0x34, 0x1FF0, Bytes(request)); }

// The editor as the PC relies on it: the marker turned, the rest as it was.
bool Service(MailboxBlock&) { return true; }

TEST(EditorMailbox, AnExchangeIsTheWriteFrameThirtyTwoZerosAPauseAndTheReadFrame) {
  struct Case {
    const char* what;
    bool pause;
    Nanos shortest_gap;  // from the last zero leaving to the read frame's first byte
    Nanos longest_gap;
  };
  // The pause may begin partway through a tick, so 9 ticks can last little more than 8 full ones;
  // the upper limit adds two characters of line time. Without a pause the gap must be exactly one
  // character.
  const Case cases[] = {
      {"EditorExchange pauses 9 ticks", true, 8 * kTick, 9 * kTick + 2 * kChar},
      {"EditorExchangeNoPause sends the read frame at once", false, kChar, kChar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rig = std::make_unique<MailboxRig>();
    rig->line.set_hook(Service);
    MailboxBlock request = rig->mailbox.EditorRequest;
    // The expected block is a copy taken before the exchange, so the code has to be put in by
    // hand.
    request[kCommandField] = 0x0C;
    const bool ok = c.pause ? rig->mailbox.EditorExchange(EditorCommand::kPushChar)
                            : rig->mailbox.EditorExchangeNoPause(EditorCommand::kPushChar);
    EXPECT_TRUE(ok);
    const std::vector<uint8_t> frame = WriteFrameOf(request);
    // 6 header bytes, 16 data bytes and 1 checksum byte.
    ASSERT_EQ(frame.size(), 23u);
    // The block is zero except for the code and the marker: 0xAA XOR 0x55 is 0xFF, and 0xFF XOR
    // 0x0C is 0xF3.
    EXPECT_EQ(frame.back(), 0xF3) << "0xFF XOR the code, from a fresh request";
    EXPECT_EQ(Describe(rig->ToBoard()), Describe(frame + Zeros(32) + kReadFrame));
    MailboxBlock replied = request;
    replied[14] = 0x55;
    replied[15] = 0xAA;
    // The acknowledgement of the write comes first, then the 16 bytes read back and their XOR as
    // the checksum.
    EXPECT_EQ(Describe(rig->FromBoard()), Describe(std::vector<uint8_t>{board_link::kAck} + Bytes(replied) +
                                                   std::vector<uint8_t>{Xor(Bytes(replied))}));
    EXPECT_EQ(rig->mailbox.EditorReply, replied);
    const std::vector<Nanos> times = rig->ToBoardTimes();
    // The frame fills indexes 0 to 22 and the zeros 23 to 54, so this is the time from the last
    // zero (54) to the read frame's first byte (55).
    const Nanos gap = times[23 + 32] - times[23 + 31];
    EXPECT_GE(gap, c.shortest_gap);
    EXPECT_LE(gap, c.longest_gap);
  }
}

TEST(EditorMailbox, ACommandSetsOnlyItsOwnFieldsAndTheRestTravelsWithTheNext) {
  auto rig = std::make_unique<MailboxRig>();
  rig->line.set_hook(Service);
  std::copy_n("HERO    ", 8, rig->mailbox.EditorRequest.begin());
  ASSERT_TRUE(rig->mailbox.EditorExchange(EditorCommand::kSelect));
  // Drops the first exchange's bytes, so that the offsets below count from the start of the second
  // write frame.
  rig->ClearTraffic();
  ASSERT_TRUE(rig->mailbox.EditorExchange(EditorCommand::kPushChar));
  const std::vector<uint8_t> sent = rig->ToBoard();
  // The data starts behind the 6 header bytes, so request offset n is found at 6 + n.
  EXPECT_EQ(std::string(sent.begin() + 6, sent.begin() + 14), "HERO    ");
  EXPECT_EQ(sent[6 + 12], 0x00) << "reserved";
  EXPECT_EQ(sent[6 + 13], 0x0C);
  EXPECT_EQ(sent[6 + 14], 0xAA);
  EXPECT_EQ(sent[6 + 15], 0x55);
}

TEST(EditorMailbox, FailuresGiveFalseAndRepeatOnlyAWriteThatWentUnanswered) {
  struct Case {
    const char* what;
    std::function<void(MailboxRig&)> setup;
    // Builds all the traffic expected towards the board from the write frame, so a missing or an
    // extra repeat fails the comparison.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& frame)> sent;
    bool result;
  };
  const Case cases[] = {
      {"a refused write: no zeros, no read",
       [](MailboxRig& r) { r.board().faults().RefuseWrites(1); },
       [](const std::vector<uint8_t>& frame) { return frame; }, false},
      {"a silent board: the resynchronisation, the frame again, then false",
       [](MailboxRig& r) { r.board().faults().silent = true; },
       [](const std::vector<uint8_t>& frame) { return frame + kResyncRun + frame; }, false},
      {"an acknowledgement only after the first time-out: the repeat goes on",
       [](MailboxRig& r) { r.board().faults().ReplyLate(2 * kTick + kChar, ReplyKind::kWrite); },
       [](const std::vector<uint8_t>& frame) { return frame + kResyncRun + frame + Zeros(32) + kReadFrame; },
       true},
      {"a byte of the reply missing: no repeat",
       [](MailboxRig& r) { r.board().faults().DropByte(5, ReplyKind::kRead); },
       [](const std::vector<uint8_t>& frame) { return frame + Zeros(32) + kReadFrame; }, false},
      {"a wrong checksum: no repeat",
       [](MailboxRig& r) { r.board().faults().DamageByte(board::kLastByte, 0x01, ReplyKind::kRead); },
       [](const std::vector<uint8_t>& frame) { return frame + Zeros(32) + kReadFrame; }, false},
      {"the request marker left in place",
       [](MailboxRig& r) { r.line.set_hook([](MailboxBlock&) { return false; }); },
       [](const std::vector<uint8_t>& frame) { return frame + Zeros(32) + kReadFrame; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rig = std::make_unique<MailboxRig>();
    rig->line.set_hook(Service);
    // Runs after the default hook is installed, because the last case replaces that hook with its
    // own.
    c.setup(*rig);
    MailboxBlock request = rig->mailbox.EditorRequest;
    request[kCommandField] = static_cast<uint8_t>(EditorCommand::kKill);
    EXPECT_EQ(rig->mailbox.EditorExchange(EditorCommand::kKill), c.result);
    // Whatever the exchange left queued has gone out by now: zeros after a
    // refused or unanswered write would show.
    rig->RunFor(100 * platform::kMillisecond);
    EXPECT_EQ(Describe(rig->ToBoard()), Describe(c.sent(WriteFrameOf(request))));
  }
}

}  // namespace
}  // namespace graphics
