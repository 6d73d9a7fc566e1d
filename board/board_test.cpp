/*
 * Drives a Board through its serial interface and checks replies, their timing, memory and
 * counters. Most tests feed whole frames with Feed, keep the end time it returns, and then collect
 * what the board sends, either with times (TakeAll, compared with AtLineRate) or as plain bytes
 * (TakeBytes). Replies stay queued until they are taken, so a test that feeds several frames first
 * sees all their replies in order. Two parameterised suites cover the fixed frames and the
 * malformed ones, and two loops cut frames at each inner point and let a run of zeros recover the
 * board.
 */
#include "board/board.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/board_test_support.h"

namespace board {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class BoardTest : public BoardBench {};

TEST_F(BoardTest, PowersOnBlankAndQuiet) {
  EXPECT_EQ(board_->status(), 0x00);
  EXPECT_FALSE(board_->paging());
  EXPECT_TRUE(board_->waiting_for_command());
  EXPECT_EQ(board_->NextSendTime(), kNever);
  auto is_zero = [](uint8_t byte) { return byte == 0; };
  EXPECT_TRUE(std::ranges::all_of(board_->program_memory(), is_zero));
  EXPECT_TRUE(std::ranges::all_of(board_->video_memory(), is_zero));
}

// One complete frame with what it must send back and leave behind. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct FixedFrameCase {
  std::string name;
  std::vector<uint8_t> frame;
  std::vector<uint8_t> reply;
  uint8_t status_after;
  bool paging_after;
};
// GoogleTest finds this overload by the argument's type and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const FixedFrameCase& c, std::ostream* out) { *out << c.name; }

class FixedFrameTest : public BoardBench,
                       public ::testing::WithParamInterface<FixedFrameCase> {};

// Every case starts from status 0x5A with paging off.
TEST_P(FixedFrameTest, RepliesAtLineRateAndTakesEffect) {
  const FixedFrameCase& c = GetParam();
  // A start value other than the power-on 0x00 lets SetStatusZero show a real change, and shows
  // that the other frames leave the status alone.
  board_->set_status(0x5A);
  const Nanos end = Feed(c.frame);
  // An empty expected reply also matters here: it proves that the frame sends nothing at all.
  EXPECT_EQ(TakeAll(), AtLineRate(end, c.reply));
  EXPECT_EQ(board_->status(), c.status_after);
  EXPECT_EQ(board_->paging(), c.paging_after);
  EXPECT_TRUE(board_->waiting_for_command());
  EXPECT_EQ(board_->counters().frames_taken, 1u);
}

// Status values 0x0D and 0x06 show that the value byte is taken by its position and is not
// mistaken for a CR or an ACK. PagingOff starts with paging already off, so the real switch back
// is left to the next test.
INSTANTIATE_TEST_SUITE_P(
    Frames, FixedFrameTest,
    ::testing::Values(
        FixedFrameCase{"StatusPoll", {';', 0x0D}, {0x5A}, 0x5A, false},
        FixedFrameCase{"SetStatus", {':', 0x37, 0x0D}, {}, 0x37, false},
        FixedFrameCase{"SetStatusZero", {':', 0x00, 0x0D}, {}, 0x00, false},
        FixedFrameCase{"SetStatusToCarriageReturn", {':', 0x0D, 0x0D}, {}, 0x0D, false},
        FixedFrameCase{"SetStatusToAck", {':', 0x06, 0x0D}, {}, 0x06, false},
        FixedFrameCase{"Ready", {'5', 0x0D}, {kAck}, 0x5A, false},
        // Paging is the board's own switch: the status byte is the PC's to write.
        FixedFrameCase{"PagingOn", {'7', 0x0D}, {}, 0x5A, true},
        FixedFrameCase{"PagingOff", {'6', 0x0D}, {}, 0x5A, false}),
    [](const auto& test) { return test.param.name; });

// The repeated "7" shows that the frame sets paging and does not toggle it.
TEST_F(BoardTest, PagingSwitchesBothWaysWithoutTouchingTheStatus) {
  Feed({'7', 0x0D});
  EXPECT_TRUE(board_->paging());
  Feed({'7', 0x0D});
  EXPECT_TRUE(board_->paging());
  Feed({'6', 0x0D});
  EXPECT_FALSE(board_->paging());
  EXPECT_EQ(board_->status(), 0x00);
  EXPECT_THAT(TakeBytes(), IsEmpty());
}

// Both replies are taken at the end. The first is still 0x15 because a status reply is fixed when
// its poll ends, before 0x80 is set.
TEST_F(BoardTest, StatusPollAnswersWhateverWasSetLast) {
  Feed({':', 0x15, 0x0D});
  Feed(kStatusPoll);
  board_->set_status(0x80);
  Feed(kStatusPoll);
  EXPECT_THAT(TakeBytes(), ElementsAre(0x15, 0x80));
}

TEST_F(BoardTest, ReadRepliesDataThenXorByteAfterByte) {
  FillMemory(MemorySpace::kProgram, 3);
  std::span<uint8_t, kMemorySize> program = board_->program_memory();
  const Nanos end = Feed(MemoryFrame('1', 0x1234, 3));
  const std::vector<uint8_t> data = {program[0x1234], program[0x1235], program[0x1236]};
  std::vector<uint8_t> reply = data;
  reply.push_back(Xor(data));
  EXPECT_EQ(TakeAll(), AtLineRate(end, reply));
}

// Each one-byte read returns its byte twice, since the XOR of a single byte is that byte.
TEST_F(BoardTest, ReadsComeFromTheMemoryTheCommandNames) {
  board_->program_memory()[0x0100] = 0xA1;
  board_->video_memory()[0x0100] = 0xB2;
  Feed(MemoryFrame('1', 0x0100, 1));
  Feed(MemoryFrame('2', 0x0100, 1));
  EXPECT_THAT(TakeBytes(), ElementsAre(0xA1, 0xA1, 0xB2, 0xB2));
}

// The four values share no bits, so their XOR is 0xFF, and a byte that was skipped or read twice
// would change the checksum too.
TEST_F(BoardTest, ReadWrapsFromTheTopOfTheSpaceToItsBottom) {
  std::span<uint8_t, kMemorySize> video = board_->video_memory();
  video[0xFFFE] = 0x11;
  video[0xFFFF] = 0x22;
  video[0x0000] = 0x44;
  video[0x0001] = 0x88;
  Feed(MemoryFrame('2', 0xFFFE, 4));
  EXPECT_THAT(TakeBytes(), ElementsAre(0x11, 0x22, 0x44, 0x88, 0xFF));
}

// The XOR of no bytes is 0, so the reply is a single zero one character time after the frame.
TEST_F(BoardTest, ReadOfNothingRepliesOnlyTheChecksum) {
  const Nanos end = Feed(MemoryFrame('1', 0x4000, 0));
  EXPECT_EQ(TakeAll(), AtLineRate(end, {0x00}));
}

TEST_F(BoardTest, ReplyWaitsForTheProcessingTime) {
  board_->set_processing_time(3 * kMillisecond);
  const Nanos end = Feed(kReady);
  EXPECT_EQ(TakeAll(), AtLineRate(end + 3 * kMillisecond, {kAck}));
}

// Four data bytes, their checksum and the status byte make six. The poll ends two character times
// after the read, yet its reply must wait its turn and arrives after the sixth.
TEST_F(BoardTest, ConsecutiveRepliesNeverGoFasterThanTheLine) {
  const Nanos read_end = Feed(MemoryFrame('1', 0x0000, 4));
  Feed(kStatusPoll);  // arrives while the read reply is still going out
  const std::vector<SentByte> sent = TakeAll();
  ASSERT_EQ(sent.size(), 6u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].at, read_end + static_cast<Nanos>(i + 1) * kCharacterTime) << i;
  }
}

// After ten idle seconds the reply is timed from its own frame, not from the end of the earlier
// reply.
TEST_F(BoardTest, ReplyAfterAQuietLineStartsAtItsOwnTime) {
  Feed(kStatusPoll);
  TakeAll();
  now_ += 10'000 * kMillisecond;
  const Nanos end = Feed(kStatusPoll);
  EXPECT_EQ(TakeAll(), AtLineRate(end, {0x00}));
}

TEST_F(BoardTest, WriteWithTheRightChecksumIsStoredAndAcknowledged) {
  // The checksum covers the data only: 01 02 04 give 07.
  const Nanos end = Feed({'3', 0x00, 0x20, 0x03, 0x00, 0x0D, 0x01, 0x02, 0x04, 0x07});
  EXPECT_EQ(TakeAll(), AtLineRate(end, {kAck}));
  std::span<uint8_t, kMemorySize> program = board_->program_memory();
  // The range takes one byte on either side of the block, 0x1FFF and 0x2003, to show that nothing
  // outside it was written.
  EXPECT_THAT(std::vector<uint8_t>(program.begin() + 0x1FFF, program.begin() + 0x2004),
              ElementsAre(0x00, 0x01, 0x02, 0x04, 0x00));
  EXPECT_EQ(board_->video_memory()[0x2000], 0x00);
  EXPECT_EQ(board_->counters().writes_stored, 1u);
}

TEST_F(BoardTest, VideoWriteGoesToVideoMemoryOnly) {
  Feed(WriteFrame('4', 0x1FF0, {0xAB, 0xCD}));
  EXPECT_THAT(TakeBytes(), ElementsAre(kAck));
  EXPECT_EQ(board_->video_memory()[0x1FF0], 0xAB);
  EXPECT_EQ(board_->video_memory()[0x1FF1], 0xCD);
  EXPECT_EQ(board_->program_memory()[0x1FF0], 0x00);
}

// Filled memory makes any stray store visible in the comparison of all 64 KB. The data 10 20 30
// XOR to 00, so each of the three damages makes a different wrong checksum.
TEST_F(BoardTest, WriteWithAWrongChecksumIsRefusedAndStoresNothing) {
  FillMemory(MemorySpace::kProgram, 9);
  const std::vector<uint8_t> before(board_->program_memory().begin(),
                                    board_->program_memory().end());
  for (uint8_t damage : std::initializer_list<uint8_t>{0x01, 0x80, 0xFF}) {
    const Nanos end = Feed(WriteFrame('3', 0x7FE0, {0x10, 0x20, 0x30}, damage));
    EXPECT_EQ(TakeAll(), AtLineRate(end, {kNak})) << int{damage};
  }
  EXPECT_TRUE(std::ranges::equal(board_->program_memory(), before));
  EXPECT_EQ(board_->counters().writes_refused_checksum, 3u);
  EXPECT_EQ(board_->counters().writes_stored, 0u);
}

// With length 0 the byte after the CR is already the checksum: 00 is right and 01 is wrong.
TEST_F(BoardTest, WriteOfNothingIsJustItsChecksum) {
  Feed(WriteFrame('3', 0x1000, {}));
  Feed(WriteFrame('3', 0x1000, {}, 0x01));
  EXPECT_THAT(TakeBytes(), ElementsAre(kAck, kNak));
}

TEST_F(BoardTest, WriteWrapsFromTheTopOfTheSpaceToItsBottom) {
  Feed(WriteFrame('4', 0xFFFF, {0x5A, 0xA5}));
  EXPECT_THAT(TakeBytes(), ElementsAre(kAck));
  EXPECT_EQ(board_->video_memory()[0xFFFF], 0x5A);
  EXPECT_EQ(board_->video_memory()[0x0000], 0xA5);
}

TEST_F(BoardTest, BlockWrittenReadsBackWithItsChecksum) {
  std::vector<uint8_t> data(512);
  // The shifted term makes the two halves of the block differ, so a slip of 256 bytes would show:
  // byte 0 is 0x00 and byte 256 is 0x20.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 3));
  Feed(WriteFrame('4', 0x3000, data));
  Feed(MemoryFrame('2', 0x3000, 512));
  std::vector<uint8_t> expected = {kAck};
  expected.insert(expected.end(), data.begin(), data.end());
  expected.push_back(Xor(data));
  EXPECT_EQ(TakeBytes(), expected);
}

// The checksum follows the bytes as sent: 00 and the changed 42 give 42, where the memory at the
// time of the request would have given 00.
TEST_F(BoardTest, ReadReplySendsMemoryAsItIsWhenEachByteGoesOut) {
  Feed(MemoryFrame('1', 0x0000, 2));
  board_->program_memory()[0x0001] = 0x42;  // changed before that byte goes out
  EXPECT_THAT(TakeBytes(), ElementsAre(0x00, 0x42, 0x42));
}

// A run of zeros brings the board back to waiting for a command from every
// point of the PC's largest frame, a 512-byte write.
TEST_F(BoardTest, ResynchronisesFromEveryPointOfABlockWrite) {
  // Data whose running XOR is never 0, so that a block completed by zeros
  // fails its checksum wherever it was cut, except when no data came at all.
  std::vector<uint8_t> data(512);
  uint8_t running = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    // After byte i the running XOR equals next, which goes from 1 to 255 and starts again. The
    // data begin 01, 03, and their XOR is 01, then 02.
    const uint8_t next = static_cast<uint8_t>(i % 255 + 1);
    data[i] = running ^ next;
    running = next;
  }
  const std::vector<uint8_t> frame = WriteFrame('3', 0x1000, data);
  ASSERT_EQ(frame.size(), 519u);
  constexpr size_t kHeader = 6;  // command, address, length, CR

  for (size_t cut = 0; cut < frame.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    // A new board for each cut starts the counters at zero, so the exact counts below belong to
    // this cut alone.
    board_ = std::make_unique<Board>();
    // 0xEE tells a stored block of zeros from a write that was refused.
    std::ranges::fill(board_->program_memory(), 0xEE);
    board_->set_status(0x24);
    Feed(std::vector<uint8_t>(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(cut)));
    FeedZeros(522);
    EXPECT_TRUE(board_->waiting_for_command());
    // Taken before the poll, so that an ACK or NAK caused by the zeros is kept apart from the
    // status reply.
    const std::vector<uint8_t> during_zeros = TakeBytes();
    Feed(kStatusPoll);
    EXPECT_THAT(TakeBytes(), ElementsAre(0x24));
    EXPECT_EQ(board_->counters().resyncs_seen, 1u);

    const uint8_t at_1000 = board_->program_memory()[0x1000];
    // With nothing cut off, the zeros arrive where a command is expected and are ignored without a
    // malformed frame.
    if (cut == 0) {
      EXPECT_THAT(during_zeros, IsEmpty());
      EXPECT_EQ(board_->counters().malformed_frames, 0u);
    } else if (cut < kHeader) {
      // Zeros complete the header and stand where the CR belongs.
      EXPECT_THAT(during_zeros, IsEmpty());
      EXPECT_EQ(board_->counters().malformed_frames, 1u);
    } else if (cut == kHeader) {
      // 512 zeros and a zero checksum: a good block of zeros.
      EXPECT_THAT(during_zeros, ElementsAre(kAck));
      EXPECT_EQ(at_1000, 0x00);
    } else {
      // A cut after 7 bytes leaves the data 01 and 511 zeros, whose XOR is 01 against a zero
      // checksum. A cut after 518 has all the data, XOR 02, and the first zero stands as the
      // checksum.
      EXPECT_THAT(during_zeros, ElementsAre(kNak));
      EXPECT_EQ(at_1000, 0xEE);
    }
  }
}

TEST_F(BoardTest, ResynchronisesFromEveryPointOfTheOtherFrames) {
  const std::vector<std::vector<uint8_t>> frames = {
      kStatusPoll, {':', 0x81, 0x0D}, kReady, {'7', 0x0D}, {'6', 0x0D},
      MemoryFrame('1', 0x1234, 0x0010), MemoryFrame('2', 0xFFFF, 0x2000)};
  for (const std::vector<uint8_t>& frame : frames) {
    // Cut 0 would be the bare zeros tested above. The CR is the last byte of each of these frames,
    // so every cut leaves its place to a zero, and the frame is dropped before it can reply, set
    // the status or switch paging.
    for (size_t cut = 1; cut < frame.size(); ++cut) {
      SCOPED_TRACE("frame " + std::string(1, static_cast<char>(frame[0])) + " cut after " +
                   std::to_string(cut));
      board_ = std::make_unique<Board>();
      board_->set_status(0x04);
      Feed(std::vector<uint8_t>(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(cut)));
      FeedZeros(522);
      Feed(kStatusPoll);
      EXPECT_THAT(TakeBytes(), ElementsAre(0x04));
      EXPECT_FALSE(board_->paging());
      EXPECT_EQ(board_->counters().malformed_frames, 1u);
    }
  }
}

// The reply is what the bytes after the dropped frame earn; the dropped frame itself sends
// nothing.
struct MalformedCase {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> reply;
};
void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class MalformedFrameTest : public BoardBench,
                           public ::testing::WithParamInterface<MalformedCase> {};

// Status 0x10 serves twice: it shows that a dropped set-status frame stored nothing, and it is the
// answer to any poll that follows the drop.
TEST_P(MalformedFrameTest, IsDroppedWithTheByteWhereTheCarriageReturnBelongs) {
  board_->set_status(0x10);
  Feed(GetParam().bytes);
  EXPECT_EQ(TakeBytes(), GetParam().reply);
  EXPECT_EQ(board_->status(), 0x10);
  EXPECT_FALSE(board_->paging());
  EXPECT_EQ(board_->counters().malformed_frames, 1u);
  EXPECT_TRUE(board_->waiting_for_command());
}

// Each case must cause exactly one drop. In the write case the sixth byte, 00, stands in the CR's
// place; then ";" CR is a poll answered with 0x10, and the last 00 is ignored.
INSTANTIATE_TEST_SUITE_P(
    Frames, MalformedFrameTest,
    ::testing::Values(
        MalformedCase{"PollWithoutCarriageReturn", {';', 'X'}, {}},
        MalformedCase{"PollWithLineFeed", {';', 0x0A}, {}},
        // The second ';' is swallowed with the frame; the CR after it is no command.
        MalformedCase{"PollTwice", {';', ';', 0x0D}, {}},
        MalformedCase{"SetStatusWithoutCarriageReturn", {':', 0x33, 0x00}, {}},
        MalformedCase{"PagingOnWithoutCarriageReturn", {'7', '7'}, {}},
        MalformedCase{"ReadWithoutCarriageReturn", {'1', 0x00, 0x10, 0x01, 0x00, 0x0A}, {}},
        // After the drop the next byte starts a frame: the write's data are read as commands.
        MalformedCase{"WriteWithoutCarriageReturn",
                      {'3', 0x00, 0x10, 0x02, 0x00, 0x00, ';', 0x0D, 0x00},
                      {0x10}},
        MalformedCase{"ReadyThenPoll", {'5', 'X', ';', 0x0D}, {0x10}}),
    [](const auto& test) { return test.param.name; });

TEST_F(BoardTest, IgnoresBytesThatStartNoFrame) {
  // The digits 0 and 8 lie just outside the commands "1" to "7", and 0x3C comes right after ";".
  // CR, ACK and NAK start nothing either.
  for (uint8_t byte : std::initializer_list<uint8_t>{'A', '0', '8', '9', 0x0D, 0x06, 0x15, 0xFF, 0x3C}) {
    Feed({byte});
    EXPECT_TRUE(board_->waiting_for_command()) << int{byte};
  }
  Feed({0x00, 0x00});
  // Nine and not eleven: the two zeros are ignored without being counted.
  EXPECT_EQ(board_->counters().unknown_commands, 9u);
  EXPECT_EQ(board_->counters().frames_taken, 0u);
  Feed(kStatusPoll);
  EXPECT_THAT(TakeBytes(), ElementsAre(0x00));
}

TEST_F(BoardTest, CountsResynchronisationsNotZeroData) {
  FeedZeros(522);
  EXPECT_EQ(board_->counters().resyncs_seen, 1u);
  Feed(kStatusPoll);
  FeedZeros(522);
  EXPECT_EQ(board_->counters().resyncs_seen, 2u);
  // The zeros behind an editor command, and a block of zero data, are no resync.
  Feed(kStatusPoll);
  FeedZeros(32);
  // 512 zero data bytes and a zero checksum all arrive inside the frame, and the poll's ";" ends
  // the run before any zero falls between frames. The 32 zeros before it stay below the threshold
  // of 64.
  Feed(WriteFrame('4', 0x0000, std::vector<uint8_t>(512, 0)));
  Feed(kStatusPoll);
  EXPECT_EQ(board_->counters().resyncs_seen, 2u);
}

TEST_F(BoardTest, CountsFramesByCommand) {
  Feed(kStatusPoll);
  Feed(kStatusPoll);
  Feed({':', 0x04, 0x0D});
  Feed(WriteFrame('3', 0x7FE0, {1, 2, 3}));
  Feed(WriteFrame('3', 0x7FE0, {1, 2, 3}, 0x40));
  Feed(MemoryFrame('2', 0x1FF0, 16));
  const Counters& counters = board_->counters();
  EXPECT_EQ(counters.frames_of(Command::kStatusPoll), 2u);
  EXPECT_EQ(counters.frames_of(Command::kSetStatus), 1u);
  // The refused write counts here as well, since a frame is taken once it is complete, whatever
  // the answer.
  EXPECT_EQ(counters.frames_of(Command::kWriteProgram), 2u);
  EXPECT_EQ(counters.frames_of(Command::kReadVideo), 1u);
  EXPECT_EQ(counters.frames_taken, 6u);
  EXPECT_EQ(counters.blocks_refused(), 1u);
  // A byte counts as sent only when it is taken, so the replies are drained first; counters is a
  // reference and sees the change.
  TakeAll();
  // Two status bytes, an ACK, a NAK, and 16 data bytes with their checksum.
  EXPECT_EQ(counters.bytes_sent, 2u + 1u + 1u + 17u);
  EXPECT_EQ(counters.bytes_received, 2u + 2u + 3u + 10u + 10u + 6u);
}

// The queue's depth counts whole replies, not bytes. Nothing is taken while the reads are fed, so
// the last one finds the queue full and loses all its 101 bytes, while the earlier replies stay
// complete.
TEST_F(BoardTest, RepliesBeyondTheTransmitQueueAreLost) {
  for (size_t i = 0; i < Transmitter::kQueueDepth + 1; ++i) Feed(MemoryFrame('1', 0, 100));
  EXPECT_EQ(board_->counters().replies_lost, 1u);
  EXPECT_EQ(TakeAll().size(), Transmitter::kQueueDepth * 101);
}

}  // namespace
}  // namespace board
