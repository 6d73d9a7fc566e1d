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
//   without faults must then succeed with exactly the board's data.
//
// Every exchange must end within the time its time-outs and single repeat
// allow, send its frame once or twice around one resynchronisation, and
// report only what really came.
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
    const uint8_t control = input_.ConsumeBytes<uint8_t>(1)[0];
    // A few bytes, or a burst long enough for a whole short read reply.
    const std::size_t count = (control & 0x08) != 0 ? 8u * ((control & 0x07) + 1u) : control & 0x07u;
    const std::vector<uint8_t> answers = input_.ConsumeBytes<uint8_t>(count);
    const Nanos delay = kDelays[control >> 4];
    for (std::size_t i = 0; i < answers.size(); ++i) {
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

// The faults of one operation; false when it runs against a board that behaves.
bool ChooseFaults(FuzzedDataProvider& input, uint16_t n, board::Faults& faults) {
  faults.Clear();
  const auto chosen = input.ConsumeIntegral<uint8_t>();
  if ((chosen & 0x80) == 0) return false;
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
  return true;
}

bool IsSubsequence(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
  std::size_t at = 0;
  for (uint8_t byte : whole) {
    if (at < part.size() && part[at] == byte) ++at;
  }
  return at == part.size();
}

enum class Shape : uint8_t { kOnce, kOnceOrRepeated, kRepeated, kResyncOnly };

// What went out during one operation must be its frame, or the frame, the
// resynchronisation run and the frame again.
void CheckSent(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& frame, Shape shape) {
  const bool once = sent == frame;
  const bool repeated = sent == frame + Zeros(kResyncRunLength) + frame;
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
      if (sent != Zeros(kResyncRunLength)) Fail("a resynchronisation sent something else than 522 zeros");
      break;
  }
}

struct Operation {
  uint8_t kind;
  MemorySpace space;
  uint16_t address;
  uint16_t n;
  uint8_t value;
};

Operation TakeOperation(FuzzedDataProvider& input) {
  Operation op{};
  op.kind = input.ConsumeIntegralInRange<uint8_t>(0, 8);
  op.space = input.ConsumeBool() ? MemorySpace::kVideo : MemorySpace::kProgram;
  op.address = input.ConsumeIntegral<uint16_t>();
  // Mostly short blocks; now and then a whole transfer block.
  op.n = input.ConsumeBool() ? kLargestTransferBlock : input.ConsumeIntegralInRange<uint16_t>(0, 40);
  op.value = input.ConsumeIntegral<uint8_t>();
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

Outcome Run(LinkRig& rig, const Operation& op, const std::vector<uint8_t>& block) {
  BoardProtocol& protocol = rig.protocol;
  Outcome out;
  const ExchangeKind exchange = op.kind % 2 == 0 ? ExchangeKind::kTransfer : ExchangeKind::kMailbox;
  switch (op.kind) {
    case 0: {
      const BoardProtocol::Status status = protocol.PollStatus();
      out = {status.answered, status.status, {}, {0x3B, 0x0D},
             status.answered ? Shape::kOnceOrRepeated : Shape::kRepeated};
      break;
    }
    case 1:
      out.result = protocol.SendReady();
      out.frame = {0x35, 0x0D};
      out.shape = Shape::kOnceOrRepeated;
      break;
    case 2:
      protocol.SetStatus(op.value);
      out.frame = {0x3A, op.value, 0x0D};
      break;
    case 3:
      protocol.SendPaging((op.value & 1) != 0);
      out.frame = {static_cast<uint8_t>((op.value & 1) != 0 ? 0x37 : 0x36), 0x0D};
      break;
    case 4:
    case 5:
      out.result = protocol.WriteMemory(op.space, op.address, block.data(), op.n, exchange);
      out.frame = WriteFrame(op.space == MemorySpace::kProgram ? '3' : '4', op.address, block);
      // A transfer write fails only after its repeat; a mailbox write may fail at once on a refusal.
      out.shape = out.result || exchange == ExchangeKind::kMailbox ? Shape::kOnceOrRepeated : Shape::kRepeated;
      break;
    case 6:
    case 7: {
      // Exactly the size the kind asks for, so that a byte stored past it shows.
      std::vector<uint8_t> buffer(op.n + (exchange == ExchangeKind::kTransfer ? 1u : 0u));
      out.result = protocol.ReadMemory(op.space, op.address, op.n, buffer.data(), exchange);
      out.frame = MemoryHeader(op.space == MemorySpace::kProgram ? '1' : '2', op.address, op.n);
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
  if (op.kind == 0 && !IsSubsequence({out.status}, replies)) Fail("a status nobody sent");
  if (op.kind == 1 && !acked) Fail("ready without an ACK");
  if ((op.kind == 4 || op.kind == 5) && !acked) Fail("a write taken without an ACK");
  if ((op.kind == 6 || op.kind == 7) && !IsSubsequence(out.reply, replies)) Fail("a read returned bytes nobody sent");
}

// Against a board that behaves, every exchange succeeds at once, with its data.
void CheckCleanExchange(LinkRig& rig, const Operation& op, const Outcome& out, const std::vector<uint8_t>& block) {
  const auto memory = rig.board().memory(op.space == MemorySpace::kProgram ? board::MemorySpace::kProgram
                                                                            : board::MemorySpace::kVideo);
  std::vector<uint8_t> area(op.n);
  for (uint16_t i = 0; i < op.n; ++i) area[i] = memory[static_cast<uint16_t>(op.address + i)];
  if (!out.result) Fail("an exchange failed against a board without faults");
  if (op.kind == 0 && out.status != rig.board().status()) Fail("a status the board does not hold");
  if (op.kind == 2 && rig.board().status() != op.value) Fail("a status set but not taken");
  if (op.kind == 3 && rig.board().paging() != ((op.value & 1) != 0)) Fail("paging switched the wrong way");
  if ((op.kind == 4 || op.kind == 5) && area != block) Fail("a write acknowledged but not in the board's memory");
  if (op.kind == 6 || op.kind == 7) {
    area.push_back(Xor(area));
    if (out.reply != area) Fail("a read that differs from the board's memory");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool board_far_end = input.ConsumeBool();
  ScriptedBoard scripted(input);
  auto rig = std::make_unique<LinkRig>(board_far_end ? FarEnd::kBoard : FarEnd::kScripted);
  if (board_far_end) {
    const std::vector<uint8_t> fill = Pattern(board::kMemorySize, 3);
    std::copy(fill.begin(), fill.end(), rig->board().program_memory().begin());
    std::copy(fill.begin(), fill.end(), rig->board().video_memory().begin());
  } else {
    rig->scripted_line.SetResponder(
        [&](platform::RecordingLine& line, uint8_t byte, Nanos time) { scripted.Answer(line, byte, time); });
  }
  // QUIV_FUZZ_TRACE=1 tells, when an input is replayed, what each operation did.
  static const bool trace = std::getenv("QUIV_FUZZ_TRACE") != nullptr;

  const int operations = input.ConsumeIntegralInRange(1, 6);
  for (int index = 0; index < operations; ++index) {
    const Operation op = TakeOperation(input);
    const bool faulty = board_far_end && ChooseFaults(input, op.n, rig->board().faults());
    const std::vector<uint8_t> block = Pattern(op.n, op.value);
    const std::size_t sent_before = board_far_end ? rig->ToBoard().size() : rig->scripted_line.sent().size();

    // Two full exchanges with every byte at its time-out, and some to spare.
    const Nanos frame_time = (kMemoryFrameHeader + op.n + 1) * kChar;
    const Nanos reply_time = (op.n + 1) * 2 * kTick + 3 * kTick;
    rig->clock.set_limit(rig->Now() + 2 * (frame_time + reply_time) + kResyncRunLength * kChar + platform::kSecond);
    Outcome out;
    try {
      out = Run(*rig, op, block);
    } catch (const VirtualTimeLimit&) {
      Fail("an exchange did not end within its time-outs and one repeat");
    }

    const std::vector<uint8_t> all_sent = board_far_end ? rig->ToBoard() : rig->scripted_line.sent_bytes();
    const std::vector<uint8_t> sent(all_sent.begin() + static_cast<std::ptrdiff_t>(sent_before), all_sent.end());
    if (trace) {
      std::fprintf(stderr, "operation %d: kind %d, n %d%s: %s after %.3f s, sent %s\n", index, op.kind, op.n,
                   faulty ? ", faults" : "", out.result ? "true" : "false",
                   static_cast<double>(rig->Now()) / platform::kSecond, Describe(sent).c_str());
    }
    CheckSent(sent, out.frame, out.shape);
    CheckAgainstReplies(op, out, board_far_end ? rig->FromBoard() : scripted.Answered());
    if (board_far_end && !faulty) CheckCleanExchange(*rig, op, out, block);

    if (board_far_end) {
      // Late replies and faults left over would spoil the next operation's clean run.
      rig->board().faults().Clear();
      rig->clock.set_limit(rig->Now() + 60 * platform::kSecond);
      while (rig->board().NextSendTime() != platform::kNever) rig->RunFor(kTick);
      rig->serial.FlushRx();
    }
  }
  return 0;
}
