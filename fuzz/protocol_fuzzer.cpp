// The board protocol against a far end that misbehaves as the input says. The
// operations to run, their parameters and the board's faults come from the end
// of the input; the rest depends on the first choice, the far end:
//
// - a scripted far end answering from the front of the input: one control
//   byte for each byte the PC sends (the zeros of a resynchronisation
//   excepted), saying how many bytes to answer with, taken from the input
//   too, and how long after;
// - the simulated board, with faults chosen for each operation: late, lost,
//   damaged and stale reply bytes, refused blocks, silence. An operation
//   without faults must then succeed. Faults or not, every read that reports
//   success returns exactly the board's bytes, every write that reports
//   success is in the board's memory (stale bytes ahead of a reply excepted,
//   which no protocol tells from the reply, and for a write a damaged reply,
//   whose NAK may read as ACK), and a download that fails leaves the earlier
//   file as it was.
//
// Every exchange must end within the time its time-outs, its waits for a
// quiet line and its single repeat allow, send its frame once or twice
// around one resynchronisation, and report only what really came.
//
// One PC and one board of each far end serve every input: between inputs
// the line is let run out, the board is replaced by a fresh one and the PC
// waits for its next timer tick, so each input starts alike, cheaply.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "test_support/link_test_rig.h"

namespace {

using namespace board_link;
using namespace board_link::bench;

// How long after the PC's byte an answer starts, or how late a reply is:
// around a character, and either side of each reply time-out.
constexpr Nanos kDelays[] = {
    0,         kChar,     3 * kChar,         kTick / 2, kTick,    kTick + kChar, 2 * kTick - kChar, 2 * kTick + kChar,
    3 * kTick - kChar, 3 * kTick + kChar, 4 * kTick, 6 * kTick, 20 * kChar, 100 * kChar, 530 * kChar, kTick / 7,
};

// The file a download replaces, and what it held before.
constexpr char kSaveName[] = "SAVE.VID";
const std::vector<uint8_t> kEarlierFile = Pattern(40, 77);

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "protocol fuzzer: %s\n", what);
  std::abort();
}

class ScriptedBoard {
 public:
  explicit ScriptedBoard(FuzzedDataProvider& input) : input_(input) {}

  void Answer(platform::RecordingLine& line, uint8_t byte, Nanos time) {
    if (byte == 0x00 || input_.remaining_bytes() == 0) return;
    // From the front of the input; the operations take theirs from its end.
    uint8_t control = 0;
    input_.ConsumeData(&control, 1);
    // A few bytes, or a burst long enough for a whole short read reply.
    const std::size_t count = (control & 0x08) != 0 ? 8u * ((control & 0x07) + 1u) : control & 0x07u;
    uint8_t answers[64];
    const std::size_t given = input_.ConsumeData(answers, count);
    const Nanos delay = kDelays[control >> 4];
    for (std::size_t i = 0; i < given; ++i) {
      const Nanos at = time + delay + static_cast<Nanos>(i + 1) * kChar;
      line.Deliver(answers[i], at);
      answered_.push_back({answers[i], at});
    }
  }

  // Everything answered so far, in the order it reaches the PC.
  std::vector<uint8_t> Answered() const {
    std::vector<Timed> sorted = answered_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
    std::vector<uint8_t> bytes;
    for (const Timed& a : sorted) bytes.push_back(a.byte);
    return bytes;
  }

 private:
  struct Timed {
    uint8_t byte;
    Nanos at;
  };
  FuzzedDataProvider& input_;
  std::vector<Timed> answered_;
};

// The faults of one operation.
struct Chosen {
  bool any = false;
  bool stale = false;    // bytes ahead of a reply, which no protocol can tell from it
  bool damaged = false;  // a reply byte changed: a refusal may read as ACK
};

Chosen ChooseFaults(FuzzedDataProvider& input, uint16_t n, board::Faults& faults) {
  faults.Clear();
  const auto chosen = input.ConsumeIntegral<uint8_t>();
  if ((chosen & 0x80) == 0) return {};
  const auto replies = [&] { return input.ConsumeIntegralInRange(1, 2); };
  const auto position = [&] { return input.ConsumeIntegralInRange(board::kLastByte, n + 1); };
  if (chosen & 0x01) faults.ReplyLate(kDelays[input.ConsumeIntegralInRange(0, 15)], board::ReplyKind::kAny, replies());
  if (chosen & 0x02) faults.DropByte(position(), board::ReplyKind::kAny, replies());
  if (chosen & 0x04) {
    const int at = position();
    faults.DamageByte(at, input.ConsumeIntegralInRange<uint8_t>(1, 0xFF), board::ReplyKind::kAny, replies());
  }
  if (chosen & 0x08) faults.RefuseWrites(replies());
  if (chosen & 0x10) {
    faults.stale = {.replies = replies(), .kind = board::ReplyKind::kAny};
    faults.stale.count = input.ConsumeIntegralInRange<std::size_t>(1, 3);
    for (std::size_t i = 0; i < faults.stale.count; ++i) faults.stale.bytes[i] = input.ConsumeIntegral<uint8_t>();
  }
  if (chosen & 0x20) faults.silent = true;
  return {true, (chosen & 0x10) != 0, (chosen & 0x04) != 0};
}

bool IsSubsequence(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
  std::size_t at = 0;
  for (uint8_t byte : whole) {
    if (at < part.size() && part[at] == byte) ++at;
  }
  return at == part.size();
}

enum class Shape : uint8_t { kOnce, kOnceOrRepeated, kRepeated, kResyncOnly, kNothingOrOnceOrRepeated };

// What went out during one operation must be its frame, or the frame, the
// resynchronisation run and the frame again.
void CheckSent(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& frame, Shape shape) {
  const bool once = sent == frame;
  const std::size_t n = frame.size();
  const bool repeated = sent.size() == 2 * n + kResyncRunLength && std::equal(frame.begin(), frame.end(), sent.begin()) &&
                        std::all_of(sent.begin() + n, sent.end() - n, [](uint8_t b) { return b == 0; }) &&
                        std::equal(frame.begin(), frame.end(), sent.end() - n);
  switch (shape) {
    case Shape::kOnce:
      if (!once) Fail("an exchange without repeat sent something else than its frame");
      break;
    case Shape::kOnceOrRepeated:
      if (!once && !repeated) Fail("an exchange sent something else than its frame, once or repeated once");
      break;
    case Shape::kRepeated:
      if (!repeated) Fail("an exchange failed without its one repeat");
      break;
    case Shape::kResyncOnly:
      if (!repeated) Fail("a resynchronisation sent something else than 522 zeros");
      break;
    case Shape::kNothingOrOnceOrRepeated:
      if (!sent.empty() && !once && !repeated) Fail("a download sent something else than its read, once or repeated");
      break;
  }
}

// What an operation does.
enum Kind : uint8_t {
  kPoll,
  kReady,
  kSetStatus,
  kPaging,
  kTransferWrite,
  kMailboxWrite,
  kTransferRead,
  kMailboxRead,
  kResync,
  kDownload,
  kKindCount,
};

struct Operation {
  uint8_t kind;
  MemorySpace space;
  uint16_t address;
  uint16_t n;
  uint8_t value;
};

constexpr bool IsWrite(uint8_t kind) { return kind == kTransferWrite || kind == kMailboxWrite; }
constexpr bool IsRead(uint8_t kind) { return kind == kTransferRead || kind == kMailboxRead; }

// The status bits that choose what takes the console after a reset.
constexpr uint8_t kConsoleOccupants =
    board::kStatusSoundTool | board::kStatusGraphicsEditor | board::kStatusDebugCode | board::kStatusRunning;

// A download reads the video memory's 0x2000 bytes; the rest is as any read.
constexpr uint16_t kDownloadLength = 0x2000;
// A read longer than the run of zeros, whose late reply outlasts it.
constexpr uint16_t kLongRead = 0x600;

// Downloads run against the scripted far end only, which never sends all of
// one: each fails somewhere, cheaply, and must leave the earlier file. Against
// the board the same transfer read, whole, is a long read.
Operation TakeOperation(FuzzedDataProvider& input, bool board_far_end) {
  Operation op{};
  const auto kind = input.ConsumeIntegral<uint8_t>();
  op.kind = kind % 16 == 15 && !board_far_end ? kDownload : static_cast<uint8_t>(kind % kDownload);
  op.space = input.ConsumeBool() ? MemorySpace::kVideo : MemorySpace::kProgram;
  op.address = input.ConsumeIntegral<uint16_t>();
  // Mostly short blocks; now and then (one in eight) a whole transfer block,
  // or for a read, as often, one longer than the run of zeros.
  const auto length = input.ConsumeIntegral<uint8_t>();
  op.n = length % 8 != 7                     ? static_cast<uint16_t>(length % 41)
         : IsRead(op.kind) && (length & 0x08) ? kLongRead
                                              : kLargestTransferBlock;
  op.value = input.ConsumeIntegral<uint8_t>();
  // The reset a set status presses starts nothing on the console, whose
  // processor would cost more than the whole exchange and is not fuzzed here.
  if (op.kind == kSetStatus) op.value &= static_cast<uint8_t>(~kConsoleOccupants);
  if (op.kind == kDownload) {
    op.space = MemorySpace::kVideo;
    op.address = 0;
    op.n = kDownloadLength;
  }
  return op;
}

// What an operation did, for the checks.
struct Outcome {
  bool result = true;
  uint8_t status = 0;
  std::vector<uint8_t> reply;  // a read's data and their checksum, when it succeeded
  std::vector<uint8_t> frame;
  Shape shape = Shape::kOnce;
};

std::vector<uint8_t> ReadFrame(const Operation& op) {
  return MemoryHeader(op.space == MemorySpace::kProgram ? '1' : '2', op.address, op.n);
}

Outcome Run(LinkRig& rig, const Operation& op, const std::vector<uint8_t>& block) {
  BoardProtocol& protocol = rig.protocol;
  Outcome out;
  const ExchangeKind exchange = op.kind % 2 == 0 ? ExchangeKind::kTransfer : ExchangeKind::kMailbox;
  switch (op.kind) {
    case kPoll: {
      const BoardProtocol::Status status = protocol.PollStatus();
      out = {status.answered, status.status, {}, {0x3B, 0x0D},
             status.answered ? Shape::kOnceOrRepeated : Shape::kRepeated};
      break;
    }
    case kReady:
      out.result = protocol.SendReady();
      out.frame = {0x35, 0x0D};
      out.shape = Shape::kOnceOrRepeated;
      break;
    case kSetStatus:
      protocol.SetStatus(op.value);
      out.frame = {0x3A, op.value, 0x0D};
      break;
    case kPaging:
      protocol.SendPaging((op.value & 1) != 0);
      out.frame = {static_cast<uint8_t>((op.value & 1) != 0 ? 0x37 : 0x36), 0x0D};
      break;
    case kTransferWrite:
    case kMailboxWrite:
      out.result = protocol.WriteMemory(op.space, op.address, block.data(), op.n, exchange);
      out.frame = WriteFrame(op.space == MemorySpace::kProgram ? '3' : '4', op.address, block);
      // A transfer write fails only after its repeat; a mailbox write may fail at once on a refusal.
      out.shape = out.result || exchange == ExchangeKind::kMailbox ? Shape::kOnceOrRepeated : Shape::kRepeated;
      break;
    case kTransferRead:
    case kMailboxRead: {
      // Exactly the size the kind asks for, so that a byte stored past it shows.
      std::vector<uint8_t> buffer(op.n + (exchange == ExchangeKind::kTransfer ? 1u : 0u));
      out.result = protocol.ReadMemory(op.space, op.address, op.n, buffer.data(), exchange);
      out.frame = ReadFrame(op);
      out.shape = exchange == ExchangeKind::kMailbox ? Shape::kOnce
                  : out.result                      ? Shape::kOnceOrRepeated
                                                    : Shape::kRepeated;
      if (out.result) {
        out.reply.assign(buffer.begin(), buffer.begin() + op.n);
        out.reply.push_back(Xor(out.reply));
        if (exchange == ExchangeKind::kTransfer && buffer[op.n] != out.reply.back()) {
          Fail("the checksum stored behind the data is not theirs");
        }
      }
      break;
    }
    case kDownload: {
      rig.directory.Write(kSaveName, kEarlierFile);
      uint16_t handle = kNotOpen;
      out.result = rig.images.DownloadVideoImage(FileRecord{handle, kSaveName});
      out.frame = ReadFrame(op);
      // A download that cannot make its file asks the board nothing.
      out.shape = Shape::kNothingOrOnceOrRepeated;
      const std::vector<uint8_t> file = rig.directory.Read(kSaveName);
      if (rig.directory.List() != std::vector<std::string>{kSaveName}) Fail("a download left a file behind");
      if (!out.result && file != kEarlierFile) Fail("a failed download did not leave the earlier file");
      if (out.result) {
        if (file.size() != kDownloadLength + 6u) Fail("a download saved a file of the wrong size");
        out.reply.assign(file.begin() + 6, file.end());
        out.reply.push_back(Xor(out.reply));
      }
      break;
    }
    default:
      protocol.Resync();
      out.shape = Shape::kResyncOnly;
      break;
  }
  // Whatever an operation left queued goes out before the next one begins.
  rig.serial.WaitTxDrained();
  rig.RunFor(3 * kChar);
  return out;
}

// What came from the far end must explain every success.
void CheckAgainstReplies(const Operation& op, const Outcome& out, const std::vector<uint8_t>& replies) {
  if (!out.result) return;
  const bool acked = std::find(replies.begin(), replies.end(), kAck) != replies.end();
  if (op.kind == kPoll && !IsSubsequence({out.status}, replies)) Fail("a status nobody sent");
  if (op.kind == kReady && !acked) Fail("ready without an ACK");
  if (IsWrite(op.kind) && !acked) Fail("a write taken without an ACK");
  if ((IsRead(op.kind) || op.kind == kDownload) && !IsSubsequence(out.reply, replies)) {
    Fail("a read returned bytes nobody sent");
  }
}

std::vector<uint8_t> AreaOf(LinkRig& rig, const Operation& op) {
  const auto memory = rig.board().memory(op.space == MemorySpace::kProgram ? board::MemorySpace::kProgram
                                                                            : board::MemorySpace::kVideo);
  std::vector<uint8_t> area(op.n);
  for (uint16_t i = 0; i < op.n; ++i) area[i] = memory[static_cast<uint16_t>(op.address + i)];
  return area;
}

// Against the board, faults or not: what a read reports it got is the
// board's, and what a write reports it stored is there.
void CheckAgainstTheBoard(LinkRig& rig, const Operation& op, const Outcome& out, const std::vector<uint8_t>& block,
                          const Chosen& faults) {
  if (!out.result) return;
  std::vector<uint8_t> area = AreaOf(rig, op);
  if (IsRead(op.kind) || op.kind == kDownload) {
    area.push_back(Xor(area));
    if (out.reply != area && !faults.stale) Fail("a read that reported success differs from the board's memory");
  }
  if (IsWrite(op.kind) && area != block && !faults.stale && !faults.damaged) {
    Fail("a write acknowledged but not in the board's memory");
  }
}

// Against a board that behaves, every exchange succeeds at once.
void CheckCleanExchange(LinkRig& rig, const Operation& op, const Outcome& out) {
  if (!out.result) Fail("an exchange failed against a board without faults");
  if (op.kind == kPoll && out.status != rig.board().status()) Fail("a status the board does not hold");
  if (op.kind == kSetStatus && rig.board().status() != op.value) Fail("a status set but not taken");
  if (op.kind == kPaging && rig.board().paging() != ((op.value & 1) != 0)) Fail("paging switched the wrong way");
}

// The bytes one way on the board's cable from traffic entry `from` on: the
// operation's own, without copying what the input sent before.
std::vector<uint8_t> BoardTrafficSince(const LinkRig& rig, std::size_t from, bool to_board) {
  std::vector<uint8_t> bytes;
  const auto& traffic = rig.board_line.traffic();
  bytes.reserve(traffic.size() - from);
  for (std::size_t i = from; i < traffic.size(); ++i) {
    if (traffic[i].to_board == to_board) bytes.push_back(traffic[i].byte);
  }
  return bytes;
}
std::vector<uint8_t> ScriptedSentSince(const LinkRig& rig, std::size_t from) {
  std::vector<uint8_t> bytes;
  const auto& sent = rig.scripted_line.sent();
  bytes.reserve(sent.size() - from);
  for (std::size_t i = from; i < sent.size(); ++i) bytes.push_back(sent[i].byte);
  return bytes;
}

// The benches, one for each far end, made once and used for every input.
struct Benches {
  LinkRig board{FarEnd::kBoard};
  LinkRig scripted{FarEnd::kScripted};
};

// Lets the line run out (a late reply, a scripted answer) at the end of an
// input, so that nothing it made outlives it (libFuzzer counts the memory an
// input takes and gives back).
void RunOut(LinkRig& rig, bool board_far_end) {
  rig.clock.set_limit(rig.Now() + 3600 * platform::kSecond);
  if (board_far_end) {
    rig.board().faults().Clear();
    rig.board_line.BoardChanged();
    while (rig.board().NextSendTime() != platform::kNever) rig.RunFor(kTick);
  } else {
    rig.scripted_line.SetResponder(nullptr);
    while (rig.scripted_line.arrivals_waiting() != 0) rig.RunFor(kTick);
  }
  rig.serial.WaitTxDrained();
  rig.RunFor(3 * kChar);
  rig.serial.FlushRx();
}


// Puts the bench as every input finds it: a fresh board holding the pattern,
// nothing on record, the PC just past a timer tick.
void PrepareBench(LinkRig& rig, bool board_far_end) {
  if (board_far_end) {
    rig.board_line.ReplaceBoard();
    static const std::vector<uint8_t> fill = UnrepeatingBytes(board::kMemorySize);
    std::copy(fill.begin(), fill.end(), rig.board().program_memory().begin());
    std::copy(fill.begin(), fill.end(), rig.board().video_memory().begin());
    rig.board_line.ClearTraffic();
  } else {
    rig.scripted_line.ClearSent();
  }
  rig.RunToTick();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Benches& benches = *new Benches;
  FuzzedDataProvider input(data, size);
  const bool board_far_end = input.ConsumeBool();
  LinkRig& rig = board_far_end ? benches.board : benches.scripted;
  PrepareBench(rig, board_far_end);
  ScriptedBoard scripted(input);
  if (!board_far_end) {
    rig.scripted_line.SetResponder(
        [&](platform::RecordingLine& line, uint8_t byte, Nanos time) { scripted.Answer(line, byte, time); });
  }
  // QUIV_FUZZ_TRACE=1 tells, when an input is replayed, what each operation did.
  static const bool trace = std::getenv("QUIV_FUZZ_TRACE") != nullptr;

  const int operations = input.ConsumeIntegralInRange(1, 6);
  for (int index = 0; index < operations; ++index) {
    // An input used up would only repeat the same bare status poll.
    if (index > 0 && input.remaining_bytes() == 0) break;
    const Operation op = TakeOperation(input, board_far_end);
    const Chosen faults = board_far_end ? ChooseFaults(input, op.n, rig.board().faults()) : Chosen{};
    const std::vector<uint8_t> block = Pattern(op.n, op.value);
    const std::size_t traffic_before =
        board_far_end ? rig.board_line.traffic().size() : rig.scripted_line.sent().size();

    // Two full exchanges and three waits for a quiet line, with every byte at
    // its time-out, and some to spare.
    const Nanos frame_time = (kMemoryFrameHeader + op.n + 1) * kChar;
    const Nanos every_byte_late = (op.n + 1) * 2 * kTick + 3 * kTick;
    rig.clock.set_limit(rig.Now() + 2 * frame_time + 5 * every_byte_late + kResyncRunLength * kChar +
                        platform::kSecond);
    Outcome out;
    try {
      out = Run(rig, op, block);
    } catch (const VirtualTimeLimit&) {
      Fail("an exchange did not end within its time-outs and one repeat");
    }

    const std::vector<uint8_t> sent = board_far_end ? BoardTrafficSince(rig, traffic_before, true)
                                                    : ScriptedSentSince(rig, traffic_before);
    if (trace) {
      std::fprintf(stderr, "operation %d: kind %d, n %d%s: %s after %.3f s, sent %s\n", index, op.kind, op.n,
                   faults.any ? ", faults" : "", out.result ? "true" : "false",
                   static_cast<double>(rig.Now()) / platform::kSecond, Describe(sent).c_str());
    }
    CheckSent(sent, out.frame, out.shape);
    CheckAgainstReplies(op, out, board_far_end ? BoardTrafficSince(rig, traffic_before, false) : scripted.Answered());
    if (board_far_end) {
      CheckAgainstTheBoard(rig, op, out, block, faults);
      if (!faults.any) CheckCleanExchange(rig, op, out);
      // Late replies and faults left over would spoil the next operation's clean run.
      rig.board().faults().Clear();
      rig.clock.set_limit(rig.Now() + 60 * platform::kSecond);
      while (rig.board().NextSendTime() != platform::kNever) rig.RunFor(kTick);
      rig.serial.FlushRx();
    }
  }
  RunOut(rig, board_far_end);
  return 0;
}
