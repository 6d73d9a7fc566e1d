// The board protocol against a far end that answers with arbitrary bytes at
// arbitrary moments. The operations to run come from the end of the input; the
// far end's behaviour from its start, one control byte for each byte the PC
// sends (the zeros of a resynchronisation excepted): how many bytes to answer
// with, taken from the input too, and how long after. Every exchange must end
// within the time its time-outs and single repeat allow, send its frame once or
// twice around one resynchronisation, and report only what really came.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link/link_test_rig.h"

namespace {

using namespace board_link;
using namespace board_link::bench;

// How long after the PC's byte an answer starts: around a character, and
// around each reply time-out, either side of it.
constexpr Nanos kAnswerDelays[] = {
    0,         kChar,     3 * kChar,         kTick / 2, kTick,    kTick + kChar, 2 * kTick - kChar, 2 * kTick + kChar,
    3 * kTick - kChar, 3 * kTick + kChar, 4 * kTick, 6 * kTick, 20 * kChar, 100 * kChar, 530 * kChar, kTick / 7,
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "protocol fuzzer: %s\n", what);
  std::abort();
}

class FuzzedBoard {
 public:
  explicit FuzzedBoard(FuzzedDataProvider& input) : input_(input) {}

  void Answer(platform::RecordingLine& line, uint8_t byte, Nanos time) {
    if (byte == 0x00 || input_.remaining_bytes() == 0) return;
    // From the front of the input; the operations take theirs from its end.
    const uint8_t control = input_.ConsumeBytes<uint8_t>(1)[0];
    const std::vector<uint8_t> answers = input_.ConsumeBytes<uint8_t>(control & 0x07);
    const Nanos delay = kAnswerDelays[control >> 4];
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const Nanos at = time + delay + static_cast<Nanos>(i + 1) * kChar;
      line.Deliver(answers[i], at);
      delivered_.push_back({answers[i], at});
    }
  }

  // Everything answered so far, in the order it reaches the PC.
  std::vector<uint8_t> Delivered() const {
    std::vector<Answered> sorted = delivered_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Answered& a, const Answered& b) { return a.at < b.at; });
    std::vector<uint8_t> bytes;
    for (const Answered& a : sorted) bytes.push_back(a.byte);
    return bytes;
  }
  bool EverSent(uint8_t byte) const {
    return std::any_of(delivered_.begin(), delivered_.end(), [&](const Answered& a) { return a.byte == byte; });
  }

 private:
  struct Answered {
    uint8_t byte;
    Nanos at;
  };
  FuzzedDataProvider& input_;
  std::vector<Answered> delivered_;
};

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
  const std::vector<uint8_t> once = frame;
  const std::vector<uint8_t> repeated = frame + Zeros(kResyncRunLength) + frame;
  const bool is_once = sent == once;
  const bool is_repeated = sent == repeated;
  switch (shape) {
    case Shape::kOnce:
      if (!is_once) Fail("an exchange without repeat sent something else than its frame");
      break;
    case Shape::kOnceOrRepeated:
      if (!is_once && !is_repeated) Fail("an exchange sent something else than its frame, once or repeated once");
      break;
    case Shape::kRepeated:
      if (!is_repeated) Fail("an exchange failed without its one repeat");
      break;
    case Shape::kResyncOnly:
      if (sent != Zeros(kResyncRunLength)) Fail("a resynchronisation sent something else than 522 zeros");
      break;
  }
}

std::vector<uint8_t> ReadFrame(uint8_t command, uint16_t address, uint16_t n) { return MemoryHeader(command, address, n); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  FuzzedBoard far_end(input);
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted);
  rig->scripted_line.SetResponder(
      [&](platform::RecordingLine& line, uint8_t byte, Nanos time) { far_end.Answer(line, byte, time); });
  BoardProtocol& protocol = rig->protocol;
  // QUIV_FUZZ_TRACE=1 tells, when an input is replayed, what each operation did.
  static const bool trace = std::getenv("QUIV_FUZZ_TRACE") != nullptr;

  const int operations = input.ConsumeIntegralInRange(1, 6);
  for (int op = 0; op < operations; ++op) {
    const std::size_t sent_before = rig->scripted_line.sent().size();
    const uint8_t kind = input.ConsumeIntegralInRange<uint8_t>(0, 8);
    const auto space = input.ConsumeBool() ? MemorySpace::kVideo : MemorySpace::kProgram;
    const auto address = input.ConsumeIntegral<uint16_t>();
    // Mostly short blocks; now and then a whole transfer block.
    const auto n = input.ConsumeBool() ? kLargestTransferBlock : input.ConsumeIntegralInRange<uint16_t>(0, 40);
    const uint8_t value = input.ConsumeIntegral<uint8_t>();
    const uint8_t read_command = space == MemorySpace::kProgram ? '1' : '2';
    const uint8_t write_command = space == MemorySpace::kProgram ? '3' : '4';
    const std::vector<uint8_t> block = Pattern(n, value);

    // Two full exchanges with every byte at its time-out, and some to spare.
    const Nanos frame_time = (kMemoryFrameHeader + n + 1) * kChar;
    const Nanos reply_time = (n + 1) * 2 * kTick + 3 * kTick;
    rig->clock.set_limit(rig->Now() + 2 * (frame_time + reply_time) + kResyncRunLength * kChar + platform::kSecond);

    std::vector<uint8_t> frame;
    Shape shape = Shape::kOnce;
    bool result = true;
    try {
      switch (kind) {
        case 0: {
          const BoardProtocol::Status status = protocol.PollStatus();
          frame = {0x3B, 0x0D};
          shape = status.answered ? Shape::kOnceOrRepeated : Shape::kRepeated;
          result = status.answered;
          if (status.answered && !IsSubsequence({status.status}, far_end.Delivered())) Fail("a status nobody sent");
          break;
        }
        case 1: {
          const bool ready = protocol.SendReady();
          frame = {0x35, 0x0D};
          shape = Shape::kOnceOrRepeated;
          result = ready;
          if (ready && !far_end.EverSent(ACK)) Fail("ready without an ACK");
          break;
        }
        case 2:
          protocol.SetStatus(value);
          frame = {0x3A, value, 0x0D};
          break;
        case 3:
          protocol.SendPaging((value & 1) != 0);
          frame = {static_cast<uint8_t>((value & 1) != 0 ? 0x37 : 0x36), 0x0D};
          break;
        case 4:
        case 5: {
          const ExchangeKind exchange = kind == 4 ? ExchangeKind::Transfer : ExchangeKind::Mailbox;
          const bool written = protocol.WriteMemory(space, address, block.data(), n, exchange);
          frame = WriteFrame(write_command, address, block);
          shape = written || exchange == ExchangeKind::Mailbox ? Shape::kOnceOrRepeated : Shape::kRepeated;
          result = written;
          if (written && !far_end.EverSent(ACK)) Fail("a write taken without an ACK");
          break;
        }
        case 6:
        case 7: {
          const ExchangeKind exchange = kind == 6 ? ExchangeKind::Transfer : ExchangeKind::Mailbox;
          // Exactly the size the kind asks for, so that a byte stored past it shows.
          std::vector<uint8_t> buffer(n + (exchange == ExchangeKind::Transfer ? 1u : 0u));
          const bool read = protocol.ReadMemory(space, address, n, buffer.data(), exchange);
          frame = ReadFrame(read_command, address, n);
          shape = exchange == ExchangeKind::Mailbox ? Shape::kOnce
                  : read                            ? Shape::kOnceOrRepeated
                                                    : Shape::kRepeated;
          result = read;
          if (read) {
            const uint8_t sum = Xor(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n));
            if (exchange == ExchangeKind::Transfer && buffer[n] != sum) Fail("the checksum stored is not the data's");
            std::vector<uint8_t> reply(buffer.begin(), buffer.begin() + n);
            reply.push_back(sum);
            if (!IsSubsequence(reply, far_end.Delivered())) Fail("a read returned bytes nobody sent");
          }
          break;
        }
        default:
          protocol.Resync();
          shape = Shape::kResyncOnly;
          break;
      }
      // Whatever an operation left queued goes out before the next one begins.
      rig->serial.WaitTxDrained();
      rig->RunFor(3 * kChar);
    } catch (const VirtualTimeLimit&) {
      Fail("an exchange did not end within its time-outs and one repeat");
    }
    const auto& sent = rig->scripted_line.sent();
    std::vector<uint8_t> during;
    for (std::size_t i = sent_before; i < sent.size(); ++i) during.push_back(sent[i].byte);
    if (trace) {
      std::fprintf(stderr, "operation %d: kind %d, n %d: %s after %.3f s, sent %s\n", op, kind, n,
                   result ? "true" : "false", static_cast<double>(rig->Now()) / platform::kSecond,
                   Describe(during).c_str());
    }
    CheckSent(during, frame, shape);
  }
  return 0;
}
