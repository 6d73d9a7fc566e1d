/*
 * Runs uploads and downloads of memory image files between a simulated PC and board, then compares
 * three things: the bytes sent on the line, the board's memory and the files left on disk.
 * ImageBuilder makes the input files, the MemoryImageTest fixture passes them to the rig's
 * transfer code, and ParseWrites turns the recorded traffic back into blocks. Test data comes from
 * seeded patterns, so a lost, repeated or shifted byte shows up as a mismatch. Faults are set on
 * the board, the line, the clock or the disk before a transfer starts, because the transfer runs
 * to its end inside one call.
 */
#include "link/memory_image.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support/link_test_rig.h"

namespace board_link {
namespace {

using namespace board_link::bench;
using board::ReplyKind;

// First byte of a write frame. ParseWrites accepts just the one it is given, so an upload sent to
// the wrong memory space fails the test.
constexpr uint8_t kWriteProgram = '3';
constexpr uint8_t kWriteVideo = '4';

// The data bytes of every record of a test image are one running pattern, so
// the blocks written, in order, must be that pattern from its start.
std::vector<uint8_t> DataStream(std::size_t count) { return Pattern(count, 17); }

// Builds an image file from records: three words for bank, start and length, then the data.
// Record(1, 0x0010, 0x0201) gives 01 00 10 00 01 02 and 513 data bytes. The header keeps the
// stated length even when fewer bytes follow, which is how a truncated file is made.
class ImageBuilder {
 public:
  // A record header and `data` bytes of it (fewer than `length` for a short file).
  ImageBuilder& Record(uint16_t bank, uint16_t start, uint16_t length, std::size_t data) {
    Word(bank);
    Word(start);
    Word(length);
    // The pattern is generated from its start and just the new tail is kept. With 2 bytes already
    // used and 4 wanted, 6 are made and the last 4 appended. This relies on a longer pattern
    // beginning with the shorter one.
    const std::vector<uint8_t> stream = DataStream(data_ + data);
    bytes_.insert(bytes_.end(), stream.begin() + static_cast<std::ptrdiff_t>(data_), stream.end());
    data_ += data;
    return *this;
  }
  ImageBuilder& Record(uint16_t bank, uint16_t start, uint16_t length) { return Record(bank, start, length, length); }
  // Appends bytes outside the running pattern: data_ stays put, so a later Record would continue
  // as if these bytes were not there.
  ImageBuilder& Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::vector<uint8_t> Build() const { return bytes_; }

 private:
  void Word(uint16_t value) {
    // Low byte first, the order the image header uses: 0x0201 becomes 01 02.
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
  }
  std::vector<uint8_t> bytes_;
  std::size_t data_ = 0;
};

ImageBuilder Image() { return ImageBuilder(); }

struct Block {
  uint16_t address;
  uint16_t length;
  // Lets whole lists of blocks be compared in one expectation.
  bool operator==(const Block&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Block's namespace.
// Without it a failed comparison would not show the hexadecimal addresses the tables use.
void PrintTo(const Block& block, std::ostream* out) {
  *out << std::hex << "{0x" << block.address << ", 0x" << block.length << "}";
}

// The write frames on the way to the board, resynchronisations skipped: where
// each block went and its data.
struct Writes {
  // Both lists run in step: entry i of each belongs to the same frame. A repeated block has an
  // entry for each time it was sent.
  std::vector<Block> blocks;
  std::vector<std::vector<uint8_t>> data;
};

// Walks the traffic frame by frame: command, address, length, 0x0D, data, XOR checksum. A frame
// takes 7 bytes plus its data, so 519 for a 512-byte block. Zeros are skipped just between frames;
// those within one are stepped over with it. At a malformed frame it records a failure and returns
// the frames read so far.
Writes ParseWrites(const std::vector<uint8_t>& to_board, uint8_t command) {
  Writes writes;
  std::size_t i = 0;
  while (i < to_board.size()) {
    if (to_board[i] == 0x00) {
      ++i;
      continue;
    }
    // The size test stands before the read of byte i + 5, so a header cut short at the end of the
    // traffic is reported, not read past.
    if (to_board[i] != command || i + 6 > to_board.size() || to_board[i + 5] != 0x0D) {
      ADD_FAILURE() << "not a write frame at byte " << i << ": " << Describe(to_board);
      break;
    }
    // Low byte first again: 10 22 is address 0x2210.
    const auto address = static_cast<uint16_t>(to_board[i + 1] | to_board[i + 2] << 8);
    const auto length = static_cast<uint16_t>(to_board[i + 3] | to_board[i + 4] << 8);
    // Six header bytes, the data and one checksum byte must be present before the iterators below
    // are formed.
    if (i + 6 + length + 1 > to_board.size()) {
      ADD_FAILURE() << "a write frame cut short at byte " << i;
      break;
    }
    const std::vector<uint8_t> data(to_board.begin() + static_cast<std::ptrdiff_t>(i + 6),
                                    to_board.begin() + static_cast<std::ptrdiff_t>(i + 6 + length));
    EXPECT_EQ(to_board[i + 6 + length], Xor(data)) << "checksum of the block at " << address;
    writes.blocks.push_back({address, length});
    writes.data.push_back(data);
    i += 6 + length + 1;
  }
  return writes;
}

// Takes a snapshot that can be compared with an expected vector; memory() itself gives access to
// the board's own bytes, which some tests write through.
std::vector<uint8_t> Memory(board::Board& board, board::MemorySpace space) {
  const auto memory = board.memory(space);
  return std::vector<uint8_t>(memory.begin(), memory.end());
}

enum class Target : uint8_t { kProgram, kVideo };

// Holds one rig and one file handle for a test. Table tests call Fresh for each case, so traffic,
// faults and memory of one case cannot leak into the next; the handle carries over, and
// ExpectNoFileLeftOpen checks that a transfer left it closed.
class MemoryImageTest : public ::testing::Test {
 protected:
  LinkRig& rig() { return *rig_; }
  // A new PC and board for the next case of a table.
  LinkRig& Fresh() {
    // The old rig is destroyed here, so references obtained earlier from rig() or Fresh() become
    // invalid.
    rig_ = std::make_unique<LinkRig>();
    return *rig_;
  }
  // The record is made from the fixture's handle, the one ExpectNoFileLeftOpen inspects after the
  // transfer.
  bool Upload(Target target, const char* path) {
    FileRecord record{handle, path};
    return target == Target::kProgram ? rig().images.UploadProgramImage(record)
                                      : rig().images.UploadVideoImage(record);
  }
  bool Download(Target target, const char* path) {
    FileRecord record{handle, path};
    return target == Target::kProgram ? rig().images.DownloadProgramImage(record)
                                      : rig().images.DownloadVideoImage(record);
  }
  // No transfer keeps a file open: the next file opened gets the first handle DOS has.
  void ExpectNoFileLeftOpen() {
    // Two checks are needed: the handle variable may say closed while DOS still has the file open.
    // A leaked file would occupy the first handle and push the probe to a later one.
    EXPECT_EQ(handle, kNotOpen);
    rig().directory.Write("PROBE", {1});
    const platform::DosResult probe = rig().pc.dos.OpenFile("PROBE", 0);
    EXPECT_EQ(probe.value, platform::DosFiles::kFirstFileHandle);
    rig().pc.dos.CloseFile(static_cast<uint16_t>(probe.value));
    // The probe is removed so that later directory listings in the same test show just the files
    // the test expects.
    std::filesystem::remove(rig().directory / "PROBE");
  }

  uint16_t handle = kNotOpen;

 private:
  std::unique_ptr<LinkRig> rig_ = std::make_unique<LinkRig>();
};

TEST_F(MemoryImageTest, UploadsSendEveryValidRecordInBlocksAndStopWhereTheFileSays) {
  struct Case {
    const char* what;
    Target target;
    std::vector<uint8_t> file;
    bool ok;
    // Expected frames in sending order, refused tries included. For a failing case these are the
    // blocks sent before the failure.
    std::vector<Block> blocks;
    std::function<void(board::Faults&)> faults = nullptr;
  };
  // Program banks are 0x8000 apart and video banks 0x2000: video bank 1, start 0x0010 gives
  // 0x2010. A record may end exactly at 0x10000, as 0xE000 + 0x1FF0 + 16 does, but not one byte
  // later. The largest bank and start guard against 16-bit arithmetic, where 0xFFFF * 0x8000 +
  // 0xFFFF would wrap to 0x7FFF and look valid. Data goes out in blocks of up to 512 bytes, so
  // 0x0201 becomes 512 and 1.
  const Case cases[] = {
      {"0x0600 bytes: three blocks", Target::kProgram, Image().Record(0, 0x0100, 0x0600).Build(), true,
       {{0x0100, 512}, {0x0300, 512}, {0x0500, 512}}},
      {"0x0201 bytes: 512 and 1", Target::kVideo, Image().Record(1, 0x0010, 0x0201).Build(), true,
       {{0x2010, 512}, {0x2210, 1}}},
      {"program bank 1, start 0x7FFF: address 0xFFFF", Target::kProgram, Image().Record(1, 0x7FFF, 1).Build(), true,
       {{0xFFFF, 1}}},
      {"program bank 1 ending at the top", Target::kProgram, Image().Record(1, 0x7F00, 0x100).Build(), true,
       {{0xFF00, 256}}},
      {"program bank 1, start 0x8000: past 0xFFFF", Target::kProgram, Image().Record(1, 0x8000, 1).Build(), false,
       {}},
      {"program bank 1, start 0x8000, length 0: the address alone is past 0xFFFF", Target::kProgram,
       Image().Record(1, 0x8000, 0).Build(), false, {}},
      {"program bank 2", Target::kProgram, Image().Record(2, 0, 1).Build(), false, {}},
      {"program bank 0, start 0xFFFF, two bytes: past the top", Target::kProgram, Image().Record(0, 0xFFFF, 2).Build(),
       false, {}},
      {"bank and start at their largest", Target::kProgram, Image().Record(0xFFFF, 0xFFFF, 1).Build(), false, {}},
      {"video bank 7, start 0x1FF0, 16 bytes: ends at 0x10000", Target::kVideo, Image().Record(7, 0x1FF0, 16).Build(),
       true, {{0xFFF0, 16}}},
      {"video bank 7, start 0x1FF0, 17 bytes", Target::kVideo, Image().Record(7, 0x1FF0, 17).Build(), false, {}},
      {"video bank 8", Target::kVideo, Image().Record(8, 0, 1).Build(), false, {}},
      {"video bank 0, start 0x5000: the start is not held to the bank", Target::kVideo,
       Image().Record(0, 0x5000, 4).Build(), true, {{0x5000, 4}}},
      {"length 0 ends the upload; the records behind it are not read", Target::kProgram,
       Image().Record(0, 0, 0).Record(0, 0x0100, 4).Record(9, 0, 1).Build(), true, {}},
      {"length 0 still meets the limits first", Target::kProgram, Image().Record(2, 0, 0).Build(), false, {}},
      {"an empty file", Target::kProgram, {}, true, {}},
      {"one byte", Target::kProgram, {0x01}, true, {}},
      {"four bytes: bank and start only", Target::kVideo, {0x00, 0x00, 0x00, 0x10}, true, {}},
      {"five bytes", Target::kVideo, {0x00, 0x00, 0x00, 0x10, 0x04}, true, {}},
      {"length 0x1000 holding 0x0300: 512 and 256", Target::kVideo, Image().Record(0, 0x0400, 0x1000, 0x300).Build(),
       true, {{0x0400, 512}, {0x0600, 256}}},
      {"records in file order", Target::kVideo, Image().Record(3, 0x0000, 0x0210).Record(0, 0x0080, 3).Build(), true,
       {{0x6000, 512}, {0x6200, 16}, {0x0080, 3}}},
      {"a limit broken by a later record, after the earlier were written", Target::kProgram,
       Image().Record(0, 0x1000, 0x0300).Record(1, 0x0000, 2).Record(2, 0x0000, 1).Build(), false,
       {{0x1000, 512}, {0x1200, 256}, {0x8000, 2}}},
      {"a header cut short after a record", Target::kProgram,
       Image().Record(0, 0x0040, 2).Raw({0x00, 0x00, 0x50}).Build(), true, {{0x0040, 2}}},
      {"a refused block: repeated once, then the upload fails and the rest is not sent", Target::kProgram,
       Image().Record(0, 0x0000, 0x0600).Build(), false, {{0x0000, 512}, {0x0000, 512}},
       [](board::Faults& f) { f.RefuseWrites(2); }},
      {"a block refused once, taken on its repeat", Target::kProgram, Image().Record(0, 0x0000, 0x0300).Build(), true,
       {{0x0000, 512}, {0x0000, 512}, {0x0200, 256}}, [](board::Faults& f) { f.RefuseWrites(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkRig& r = Fresh();
    if (c.faults) c.faults(r.board().faults());
    r.directory.Write("IMAGE.PRG", c.file);

    EXPECT_EQ(Upload(c.target, "IMAGE.PRG"), c.ok);
    // Time runs on after the upload returns, so a frame or reply still under way would be in the
    // traffic compared below.
    r.RunFor(10 * platform::kMillisecond);

    const Writes writes = ParseWrites(r.ToBoard(), c.target == Target::kProgram ? kWriteProgram : kWriteVideo);
    EXPECT_EQ(writes.blocks, c.blocks);
    // Each block carries the next data of the file, the same again after a
    // refusal; the board holds the blocks it acknowledged and nothing else.
    const std::vector<uint8_t> replies = r.FromBoard();
    // An assertion, not an expectation: the loop below indexes the replies by block number.
    ASSERT_EQ(replies.size(), writes.blocks.size()) << "one reply a block";
    std::vector<uint8_t> expected(board::kMemorySize, 0);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < writes.blocks.size(); ++i) {
      // The offset counts acknowledged data. When the first block of 0x0300 bytes is refused once,
      // the three frames are checked at offsets 0, 0 and 512.
      const std::vector<uint8_t> stream = DataStream(offset + writes.blocks[i].length);
      EXPECT_EQ(writes.data[i], std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(offset), stream.end()))
          << "block " << i;
      // A refused block changes neither the expected memory nor the offset, so its repeat is held
      // to the same data.
      if (replies[i] != kAck) continue;
      std::copy(writes.data[i].begin(), writes.data[i].end(), expected.begin() + writes.blocks[i].address);
      offset += writes.blocks[i].length;
    }
    const bool program = c.target == Target::kProgram;
    EXPECT_EQ(Memory(r.board(), program ? board::MemorySpace::kProgram : board::MemorySpace::kVideo), expected);
    // The other memory space must still be all zero, which catches an upload that reaches the
    // wrong one.
    EXPECT_EQ(Memory(r.board(), program ? board::MemorySpace::kVideo : board::MemorySpace::kProgram),
              std::vector<uint8_t>(board::kMemorySize, 0));
    ExpectNoFileLeftOpen();
  }
}

TEST_F(MemoryImageTest, AFileThatCannotBeOpenedIsNotLoadedAndNothingIsSent) {
  // A directory with a program's name: the name exists, yet it cannot be opened as a file.
  std::filesystem::create_directory(rig().directory / "FOLDER.PRG");
  // One rig serves all six uploads. Since none may send a byte, the recorded traffic has to stay
  // empty throughout.
  for (const char* path : {"MISSING.PRG", "FOLDER.PRG", "NOWHERE\\GAME.PRG"}) {
    SCOPED_TRACE(path);
    for (Target target : {Target::kProgram, Target::kVideo}) {
      handle = 0x1234;  // an open fails whatever the handle held
      EXPECT_FALSE(Upload(target, path));
      EXPECT_TRUE(rig().ToBoard().empty());
      ExpectNoFileLeftOpen();
    }
  }
}

// An upload only reads: a file its user may read loads, whoever may write it.
TEST_F(MemoryImageTest, AFileTheUserMayReadButNotWriteLoads) {
  rig().directory.Write("LOCKED.PRG", Image().Record(0, 0x0200, 4).Build());
  // With no write permission for its owner, the file would refuse an ordinary user's open for
  // reading and writing; the upload must ask for reading alone.
  chmod((rig().directory / "LOCKED.PRG").c_str(), 0444);
  EXPECT_TRUE(Upload(Target::kProgram, "LOCKED.PRG"));
  EXPECT_EQ(ParseWrites(rig().ToBoard(), kWriteProgram).blocks, (std::vector<Block>{{0x0200, 4}}));
  ExpectNoFileLeftOpen();
}

TEST_F(MemoryImageTest, AFileOfAnotherUserThatTheUserMayReadLoads) {
  if (geteuid() != 0) GTEST_SKIP() << "playing another user takes root";
  // root's file, which the user nobody may read, in a directory nobody may search.
  rig().directory.Write("ROOTS.VID", Image().Record(0, 0x0100, 8).Build());
  chmod((rig().directory / "ROOTS.VID").c_str(), 0644);
  // Others may enter and read the directory but not create files in it.
  chmod(rig().directory.path().c_str(), 0755);
  // Giving up root cannot be undone within the process, so a child does it. Expectations failing
  // in the child would not reach the parent's results, hence the exit codes.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    const bool loaded = Upload(Target::kVideo, "ROOTS.VID") &&
                        ParseWrites(rig().ToBoard(), kWriteVideo).blocks == std::vector<Block>{{0x0100, 8}};
    // _exit skips destructors and exit handlers, so the child does not clean up the fixture or
    // finish the test run a second time.
    _exit(loaded ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // An exit code exists just for a child that ended normally, not for one killed by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not loaded; 2: could not become nobody";
}

// Refuses the first try of every write frame and takes its repeat: each block
// of an upload has a repeat of its own.
class RefuseEveryFirstTry final : public platform::SerialLine {
 public:
  explicit RefuseEveryFirstTry(platform::BoardLine& board) : board_(board) {}

  void Configure(const platform::LineSettings& settings) override { board_.Configure(settings); }
  void Send(uint8_t byte, Nanos now) override {
    // The command values can also occur in addresses, lengths or data, so a byte counts as a
    // command just while the board waits for one.
    const bool write_begins = board_.board().waiting_for_command() && (byte == kWriteProgram || byte == kWriteVideo);
    if (write_begins) {
      // The refusal must be armed before the command byte is passed on, so that it applies to this
      // frame.
      if (refuse_next_) board_.board().faults().RefuseWrites(1);
      refuse_next_ = !refuse_next_;
    }
    board_.Send(byte, now);
    // The UART is connected to this object and not to the inner line, so news of arriving replies
    // has to come from here.
    NotifyArrivals();
  }
  Nanos NextArrival() const override { return board_.NextArrival(); }
  uint8_t TakeArrival() override { return board_.TakeArrival(); }

 private:
  platform::BoardLine& board_;
  bool refuse_next_ = true;
};

// quiv stopped for 5 s (Ctrl-Z and fg, a suspended laptop) at any point of an
// upload: the PC carries on where it stopped, so no time-out runs out early,
// nothing is repeated and the upload succeeds.
TEST_F(MemoryImageTest, AStallInTheMiddleOfAnUploadDoesNotFailIt) {
  // 519 is 6 header bytes, 512 data bytes and 1 checksum byte. The stall times below are counted
  // in this unit to land in a chosen phase of the upload.
  constexpr Nanos kFrame = 519 * kChar;  // one 512-byte block on the line
  const struct {
    const char* what;
    Nanos at;  // from the upload's start
  } cases[] = {
      {"while the first block is on the line", kFrame / 2},
      {"while the first acknowledgement is awaited", kFrame + kChar},
      {"just as a tick is due in the wait", kFrame + kTick},
      {"in the middle of the last block", 2 * kFrame + 3 * kChar + kFrame / 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkRig& r = Fresh();
    r.directory.Write("GAME.PRG", Image().Record(0, 0x0100, 0x0600).Build());
    // The stall is scheduled before the upload because Upload does not return until the transfer
    // is over.
    r.clock.StallAt(r.Now() + c.at, 5 * platform::kSecond);
    EXPECT_TRUE(Upload(Target::kProgram, "GAME.PRG"));
    const Writes writes = ParseWrites(r.ToBoard(), kWriteProgram);
    EXPECT_EQ(writes.blocks, (std::vector<Block>{{0x0100, 512}, {0x0300, 512}, {0x0500, 512}}));
    // ParseWrites skips zeros, so the block list alone would hide a resynchronisation; the total
    // of 1557 bytes leaves no room for one.
    EXPECT_EQ(r.ToBoard().size(), 3u * 519u) << "no resynchronisation, no repeat";
  }
}

TEST_F(MemoryImageTest, EachBlockHasARepeatOfItsOwn) {
  RefuseEveryFirstTry line(rig().board_line);
  // Replaces the UART's direct connection. Traffic is still recorded, since the wrapper forwards
  // into the same board line.
  rig().pc.uarts[0].Connect(&line);
  // 0x0500 bytes make blocks of 512, 512 and 256. If one repeat were shared by the whole upload,
  // the second block's refusal would end it.
  rig().directory.Write("IMAGE.PRG", Image().Record(0, 0x2000, 0x0500).Build());
  EXPECT_TRUE(Upload(Target::kProgram, "IMAGE.PRG"));
  const Writes writes = ParseWrites(rig().ToBoard(), kWriteProgram);
  EXPECT_EQ(writes.blocks, (std::vector<Block>{{0x2000, 512}, {0x2000, 512}, {0x2200, 512}, {0x2200, 512},
                                               {0x2400, 256}, {0x2400, 256}}));
  // Six frames were sent, but the board stored just the accepted three.
  EXPECT_EQ(rig().board().counters().writes_stored, 3u);
}

// Combines both memory spaces with three kinds of first reply. The file must be in the upload
// format: bank 0, start 0 and the length low byte first, so 0x5000 ends the header as 00 50.
TEST_F(MemoryImageTest, DownloadsSaveTheAreaAsOneRecordInPlaceOfTheEarlierFile) {
  struct Case {
    Target target;
    board::MemorySpace space;
    std::size_t length;
    std::vector<uint8_t> read_frame;
    std::vector<uint8_t> header;
  };
  const Case cases[] = {
      {Target::kProgram, board::MemorySpace::kProgram, 0x5000, MemoryHeader('1', 0x0000, 0x5000),
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x50}},
      {Target::kVideo, board::MemorySpace::kVideo, 0x2000, MemoryHeader('2', 0x0000, 0x2000),
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x20}},
  };
  // A reply damaged once is read again after a resynchronisation, as every
  // file transfer is; so is one that starts just after the PC gave up on it
  // and is then sent whole, which must not leave a rotated copy.
  enum class FirstReply : uint8_t { kWhole, kDamaged, kLate };
  for (const FirstReply first : {FirstReply::kWhole, FirstReply::kDamaged, FirstReply::kLate}) {
    const bool repeated = first != FirstReply::kWhole;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << Describe(c.read_frame) << ", first reply " << static_cast<int>(first));
      LinkRig& r = Fresh();
      // The whole memory is filled, not just the area to be saved, so reading from the wrong place
      // or too far gives visible data.
      const std::vector<uint8_t> memory = Pattern(board::kMemorySize, 5);
      std::copy(memory.begin(), memory.end(), r.board().memory(c.space).begin());
      std::filesystem::create_directory(r.directory / "SETS");
      // If the old file were overwritten without being cut, its tail would remain and the size
      // check would fail.
      r.directory.Write("SETS/SAVE.DAT", Pattern(0x9000, 9));  // longer than any download
      if (first == FirstReply::kDamaged) r.board().faults().DamageByte(100, 0x01, ReplyKind::kRead);
      // Each byte of a read reply waits at most two ticks.
      if (first == FirstReply::kLate) r.board().faults().ReplyLate(2 * kTick, ReplyKind::kRead);

      EXPECT_TRUE(Download(c.target, "SETS\\SAVE.DAT"));
      EXPECT_EQ(Describe(r.ToBoard()), Describe(repeated ? c.read_frame + kResyncRun + c.read_frame : c.read_frame));
      const std::vector<uint8_t> file = r.directory.Read("SETS/SAVE.DAT");
      // The iterators six bytes into the file depend on this size, so the test stops here if it is
      // wrong.
      ASSERT_EQ(file.size(), c.length + 6);
      EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 6), c.header);
      EXPECT_TRUE(std::equal(file.begin() + 6, file.end(), memory.begin())) << "the area byte for byte";
      EXPECT_EQ(r.directory.List("SETS"), std::vector<std::string>{"SAVE.DAT"});
      ExpectNoFileLeftOpen();
    }
  }
}

TEST_F(MemoryImageTest, ADownloadedFileUploadedAgainWritesTheSameAreaBack) {
  struct Case {
    Target target;
    board::MemorySpace space;
    std::size_t length;
  };
  for (const Case& c : {Case{Target::kProgram, board::MemorySpace::kProgram, 0x5000},
                        Case{Target::kVideo, board::MemorySpace::kVideo, 0x2000}}) {
    SCOPED_TRACE(c.length);
    LinkRig& r = Fresh();
    const std::vector<uint8_t> memory = Pattern(board::kMemorySize, 11);
    std::copy(memory.begin(), memory.end(), r.board().memory(c.space).begin());
    ASSERT_TRUE(Download(c.target, "SAVED.IMG"));

    // Cleared so that the area can come back just through the upload and not by having stayed
    // there.
    std::fill(r.board().memory(c.space).begin(), r.board().memory(c.space).end(), 0);
    // The download's read command would otherwise be the first byte ParseWrites meets, and it is
    // not a write frame.
    r.board_line.ClearTraffic();
    EXPECT_TRUE(Upload(c.target, "SAVED.IMG"));
    // The pattern filled the whole memory before the download, but past the saved length the board
    // must now stay zero.
    std::vector<uint8_t> expected(board::kMemorySize, 0);
    std::copy(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(c.length), expected.begin());
    EXPECT_EQ(Memory(r.board(), c.space), expected);
    const Writes writes =
        ParseWrites(r.ToBoard(), c.target == Target::kProgram ? kWriteProgram : kWriteVideo);
    // Both lengths are multiples of 512: 0x5000 gives 40 blocks and 0x2000 gives 16.
    EXPECT_EQ(writes.blocks.size(), c.length / 512);
    EXPECT_EQ(writes.blocks.front(), (Block{0x0000, 512}));
  }
}

// Makes the disk full once a file reaches `bytes`: writes past it come out short.
class DiskFullAt {
 public:
  explicit DiskFullAt(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default this signal ends the process. Ignored, it lets the write come back short or with
    // an error. It is set before the limit drops, and the destructor undoes both in the opposite
    // order.
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Just the soft limit is lowered; with the hard limit unchanged, an ordinary user can raise it
    // again in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~DiskFullAt() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_handler_);
  }
  // A copy would restore the limit and handler a second time, at a moment of its own.
  DiskFullAt(const DiskFullAt&) = delete;
  DiskFullAt& operator=(const DiskFullAt&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_handler_;
};

TEST_F(MemoryImageTest, AFailedDownloadKeepsTheEarlierFileAndLeavesNoTemporaryFileBehind) {
  struct Case {
    const char* what;
    std::function<void(board::Faults&)> faults;
    rlim_t disk_full_at;  // 0: room enough
    bool board_asked;
  };
  // The video file is 6 + 0x2000 bytes. A limit of 4 stops it inside the header, before the board
  // is asked; 0x1000 stops it in the data. The checksum fault covers two replies, so the repeat
  // fails as well.
  const Case cases[] = {
      {"the board is silent", [](board::Faults& f) { f.silent = true; }, 0, true},
      {"a wrong checksum twice", [](board::Faults& f) { f.DamageByte(7, 0x01, ReplyKind::kRead, 2); }, 0, true},
      {"the disk fills up in the data", nullptr, 0x1000, true},
      {"the disk fills up in the header", nullptr, 4, false},
  };
  const std::vector<uint8_t> earlier = Pattern(0x300, 21);
  for (const char* directory : {"", "SETS"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " in '" << directory << "'");
      LinkRig& r = Fresh();
      if (c.faults) c.faults(r.board().faults());
      // The same file under two spellings: a forward slash for the host's file system, a backslash
      // for the DOS path given to the download.
      const std::string host = std::string(directory).empty() ? "GAME.VID" : std::string(directory) + "/GAME.VID";
      const std::string dos = std::string(directory).empty() ? "GAME.VID" : std::string(directory) + "\\GAME.VID";
      std::filesystem::create_directories(r.directory / directory);
      r.directory.Write(host, earlier);

      bool saved = true;
      if (c.disk_full_at != 0) {
        // The limit applies to the whole process, so it lasts for the download alone. It must be
        // gone before the probe file is written below.
        DiskFullAt full(c.disk_full_at);
        saved = Download(Target::kVideo, dos.c_str());
      } else {
        saved = Download(Target::kVideo, dos.c_str());
      }
      EXPECT_FALSE(saved);
      EXPECT_EQ(!r.ToBoard().empty(), c.board_asked) << "the header is written before the board is asked";
      EXPECT_EQ(r.directory.Read(host), earlier);
      EXPECT_EQ(r.directory.List(directory), std::vector<std::string>{"GAME.VID"});
      ExpectNoFileLeftOpen();
    }
  }
}

// The file written beside the target is one of the save's own: a user's file
// of any name, even one a save once used, is neither cut nor in the way.
TEST_F(MemoryImageTest, ADownloadLeavesEveryOtherFileBesideItsTargetAlone) {
  rig().directory.Write("QUIVSAVE.$$$", Pattern(16));
  rig().directory.Write("TEMP.$$$", Pattern(8));
  chmod((rig().directory / "TEMP.$$$").c_str(), 0444);
  std::filesystem::create_directory(rig().directory / "SAVE.$$$");
  const std::vector<std::string> others = rig().directory.List();
  // The first save creates the target and the second replaces it; both must leave the same
  // listing.
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    EXPECT_TRUE(Download(Target::kVideo, "GAME.VID"));
    EXPECT_EQ(rig().directory.Read("QUIVSAVE.$$$"), Pattern(16));
    EXPECT_EQ(rig().directory.Read("TEMP.$$$"), Pattern(8));
    std::vector<std::string> expected = others;
    // GAME.VID goes in front because its name sorts ahead of the others, in step with the order
    // List returns.
    expected.insert(expected.begin(), "GAME.VID");
    EXPECT_EQ(rig().directory.List(), expected);
    ExpectNoFileLeftOpen();
  }
}

TEST_F(MemoryImageTest, ADownloadThatCannotCreateItsFileFailsAndSendsNothing) {
  rig().directory.Write("LOCKED.VID", Pattern(16));
  chmod((rig().directory / "LOCKED.VID").c_str(), 0444);
  // One path has no directory to hold the file, the other names an existing file that may not be
  // written. In both cases the failure must come before the board is asked.
  for (const char* path : {"NOWHERE\\SAVE.VID", "LOCKED.VID"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(Download(Target::kVideo, path));
    EXPECT_TRUE(rig().ToBoard().empty());
    ExpectNoFileLeftOpen();
  }
  EXPECT_EQ(rig().directory.Read("LOCKED.VID"), Pattern(16)) << "a read-only file is not replaced";
  EXPECT_EQ(rig().directory.List(), (std::vector<std::string>{"LOCKED.VID"}));
}

}  // namespace
}  // namespace board_link
