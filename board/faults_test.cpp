/*
 * Drives a whole board over its line with faults armed and compares what comes back, often with
 * the arrival times. The fixture's status makes a poll answer 24, and its four program bytes make
 * FeedRead() answer 01 02 04 08 0F. Reply faults are armed before the frame is fed, because the
 * board settles them when it makes the reply. Feed() moves the clock and TakeAll() does not, so
 * expected times count from the last byte fed.
 */
#include "board/faults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/board_test_support.h"

namespace board {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FaultsTest : public BoardBench {
 protected:
  void SetUp() override {
    board_->set_status(0x24);
    std::span<uint8_t, kMemorySize> program = board_->program_memory();
    // Four different single bits, so that losing or changing one of these bytes shows in their
    // XOR, 0F.
    program[0x7FE0] = 0x01;
    program[0x7FE1] = 0x02;
    program[0x7FE2] = 0x04;
    program[0x7FE3] = 0x08;
  }
  Faults& faults() { return board_->faults(); }
  // The read reply of 0x7FE0-0x7FE3 when nothing goes wrong: 01 02 04 08, 0F.
  Nanos FeedRead() { return Feed(MemoryFrame('1', 0x7FE0, 4)); }
};

TEST_F(FaultsTest, SilentBoardHearsAndSendsNothingButKeepsItsState) {
  board_->set_status(0x05);
  Feed({'7', 0x0D});
  faults().silent = true;
  Feed(kStatusPoll);
  Feed({':', 0x40, 0x0D});
  Feed(WriteFrame('3', 0x0000, {0x99}));
  EXPECT_EQ(board_->NextSendTime(), kNever);
  // The poll has 2 bytes, the ':' frame 3, and the write frame 8: six of header, one of data and
  // the checksum.
  EXPECT_EQ(board_->counters().bytes_unheard, 2u + 3u + 8u);
  EXPECT_EQ(board_->counters().frames_taken, 1u);

  faults().silent = false;
  EXPECT_EQ(board_->NextSendTime(), kNever);
  const Nanos end = Feed(kStatusPoll);
  // Still the 05 set at the start, not the 40 carried by the frame that went unheard.
  EXPECT_EQ(TakeAll(), AtLineRate(end, {0x05}));
  EXPECT_TRUE(board_->paging());
  EXPECT_EQ(board_->program_memory()[0x0000], 0x00);
}

TEST_F(FaultsTest, PowerLostMidwayLosesTheReplyAndTheFrame) {
  FeedRead();
  // Takes one of the reply's five bytes, so that the rest is still to be sent when the power goes.
  board_->TakeSend();
  Feed({'3', 0x00});  // a write frame begun
  faults().silent = true;
  // Setting the flag loses nothing by itself; it takes a byte arriving during the silence to drop
  // the reply and the begun frame.
  Feed({0x00});
  faults().silent = false;
  EXPECT_EQ(board_->NextSendTime(), kNever);
  EXPECT_TRUE(board_->waiting_for_command());
  Feed(kStatusPoll);
  EXPECT_THAT(TakeBytes(), ElementsAre(0x24));
}

TEST_F(FaultsTest, LateReplyComesAfterThePcsTimeOut) {
  faults().ReplyLate(4 * kPcTimerTick, ReplyKind::kStatusPoll);
  const Nanos first = Feed(kStatusPoll);
  const std::vector<SentByte> late = TakeAll();
  EXPECT_EQ(late, AtLineRate(first + 4 * kPcTimerTick, {0x24}));
  EXPECT_GT(late[0].at - first, 3 * kPcTimerTick);

  // TakeAll() left the clock at the end of the first poll. Without this step the second poll would
  // be fed before the late byte has arrived, and its reply would have to wait.
  now_ = late[0].at;
  const Nanos second = Feed(kStatusPoll);
  EXPECT_EQ(TakeAll(), AtLineRate(second, {0x24}));
}

TEST_F(FaultsTest, RepliesBehindALateOneWaitForIt) {
  faults().ReplyLate(100 * kMillisecond);
  const Nanos first = Feed(kStatusPoll);
  Feed(kReady);
  // The ACK has no delay of its own, yet it follows the late byte by one character time.
  EXPECT_EQ(TakeAll(), AtLineRate(first + 100 * kMillisecond, {0x24, kAck}));
}

TEST_F(FaultsTest, FaultWaitsForTheKindOfReplyItNames) {
  faults().ReplyLate(50 * kMillisecond, ReplyKind::kRead);
  const Nanos poll = Feed(kStatusPoll);
  EXPECT_EQ(TakeAll(), AtLineRate(poll, {0x24}));
  const Nanos ready = Feed(kReady);
  EXPECT_EQ(TakeAll(), AtLineRate(ready, {kAck}));
  EXPECT_EQ(faults().late.replies, 1);
  const Nanos read = FeedRead();
  EXPECT_EQ(TakeAll(),
            AtLineRate(read + 50 * kMillisecond, {0x01, 0x02, 0x04, 0x08, 0x0F}));
  EXPECT_EQ(faults().late.replies, 0);
}

TEST_F(FaultsTest, FaultSpoilsAsManyRepliesAsAsked) {
  faults().DamageByte(0, 0x80, ReplyKind::kStatusPoll, 2);
  for (int i = 0; i < 3; ++i) Feed(kStatusPoll);
  // 24 XOR 80 is A4 for two polls; the third finds the count at zero.
  EXPECT_THAT(TakeBytes(), ElementsAre(0xA4, 0xA4, 0x24));
}

TEST_F(FaultsTest, DroppedChecksumLeavesTheReadShortWithoutAGap) {
  faults().DropByte(kLastByte, ReplyKind::kRead);
  const Nanos end = FeedRead();
  EXPECT_EQ(TakeAll(), AtLineRate(end, {0x01, 0x02, 0x04, 0x08}));
}

TEST_F(FaultsTest, DroppedDataByteStillCountsInTheChecksum) {
  faults().DropByte(1, ReplyKind::kRead);
  const Nanos end = FeedRead();
  // The checksum stays 0F, while the three data bytes that arrive XOR to 0D.
  EXPECT_EQ(TakeAll(), AtLineRate(end, {0x01, 0x04, 0x08, 0x0F}));
}

TEST_F(FaultsTest, DroppedOnlyByteMeansNoReply) {
  faults().DropByte(0, ReplyKind::kWrite);
  Feed(WriteFrame('3', 0x0200, {0x77}));
  EXPECT_EQ(board_->NextSendTime(), kNever);
  EXPECT_EQ(board_->program_memory()[0x0200], 0x77);  // stored, only the ACK was lost
}

TEST_F(FaultsTest, PositionPastTheReplyLeavesItWhole) {
  faults().DropByte(5, ReplyKind::kStatusPoll);
  Feed(kStatusPoll);
  Feed(kStatusPoll);
  EXPECT_THAT(TakeBytes(), ElementsAre(0x24, 0x24));
  EXPECT_EQ(faults().drop.replies, 0);
}

TEST_F(FaultsTest, DamagedChecksumMakesTheReadFailItsCheck) {
  faults().DamageByte(kLastByte, 0x01, ReplyKind::kRead);
  FeedRead();
  const std::vector<uint8_t> reply = TakeBytes();
  EXPECT_THAT(reply, ElementsAre(0x01, 0x02, 0x04, 0x08, 0x0E));
  // A sound reply XORs to zero with its checksum included; here 0F against 0E leaves 01.
  EXPECT_NE(Xor(reply), 0);
}

TEST_F(FaultsTest, DamagedDataByteKeepsTheChecksumOfTheRightData) {
  faults().DamageByte(2, 0xFF, ReplyKind::kRead);
  const Nanos end = FeedRead();
  EXPECT_EQ(TakeAll(), AtLineRate(end, {0x01, 0x02, 0xFB, 0x08, 0x0F}));
}

TEST_F(FaultsTest, RefusedBlocksStoreNothingUntilTheRefusalsAreUsedUp) {
  faults().RefuseWrites(2);
  const std::vector<uint8_t> frame = WriteFrame('4', 0x0400, {0x12, 0x34});
  Feed(frame);
  Feed(frame);
  // Looked at before the third copy of the frame goes in, since that one is stored.
  EXPECT_EQ(board_->video_memory()[0x0400], 0x00);
  Feed(frame);
  EXPECT_THAT(TakeBytes(), ElementsAre(kNak, kNak, kAck));
  EXPECT_EQ(board_->video_memory()[0x0400], 0x12);
  EXPECT_EQ(board_->counters().writes_refused_on_request, 2u);
}

TEST_F(FaultsTest, RefusalIsUsedUpByABlockWithAWrongChecksumToo) {
  faults().RefuseWrites(1);
  // The data's checksum is 01 and the damage turns it into 00.
  Feed(WriteFrame('3', 0x0000, {0x01}, 0x01));
  Feed(WriteFrame('3', 0x0000, {0x01}));
  EXPECT_THAT(TakeBytes(), ElementsAre(kNak, kAck));
  // The bad frame counts as a checksum refusal and still spends the request, or the good frame
  // behind it would get the NAK.
  EXPECT_EQ(board_->counters().writes_refused_checksum, 1u);
}

TEST_F(FaultsTest, StaleBytesGoOutAheadOfTheReply) {
  faults().StaleBeforeReply({0x55, 0xAA, 0x00});
  const Nanos end = Feed(kStatusPoll);
  EXPECT_EQ(TakeAll(), AtLineRate(end, {0x55, 0xAA, 0x00, 0x24}));
  Feed(kStatusPoll);
  EXPECT_THAT(TakeBytes(), ElementsAre(0x24));
}

TEST_F(FaultsTest, FaultsCombineOnOneReply) {
  faults().StaleBeforeReply({0xEE}, ReplyKind::kRead);
  faults().ReplyLate(200 * kMillisecond, ReplyKind::kRead);
  faults().DropByte(0, ReplyKind::kRead);
  faults().DamageByte(kLastByte, 0x10, ReplyKind::kRead);
  const Nanos end = FeedRead();
  // Position 0 is the read's own 01, not the stale EE, and 0F XOR 10 gives 1F. The delay holds
  // back the stale byte too.
  EXPECT_EQ(TakeAll(),
            AtLineRate(end + 200 * kMillisecond, {0xEE, 0x02, 0x04, 0x08, 0x1F}));
}

TEST_F(FaultsTest, StaleBytesAreCutToWhatTheBoardHolds) {
  faults().StaleBeforeReply({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  EXPECT_EQ(faults().stale.count, kMaxStaleBytes);
}

TEST_F(FaultsTest, ClearTurnsEverythingOff) {
  faults().silent = true;
  faults().ReplyLate(kPcTimerTick);
  faults().RefuseWrites(3);
  faults().Clear();
  Feed(kStatusPoll);
  Feed(WriteFrame('3', 0, {1}));
  const Nanos end = now_;
  const std::vector<SentByte> sent = TakeAll();
  ASSERT_EQ(sent.size(), 2u);
  // The poll's reply went out while the eight bytes of the write frame were still coming in, so
  // the ACK has nothing to wait for.
  EXPECT_EQ(sent[1], (SentByte{end + kCharacterTime, kAck}));
}

}  // namespace
}  // namespace board
