// Misbehaviour on request, for the tests of the PC's side of the protocol: a
// board without power, a late reply, a byte lost or damaged on its way to the
// PC, a block refused, and stray bytes ahead of a reply.
//
// Every fault but silence is one-shot: it spoils the next `replies` replies
// (or, for refusals, the next write frames) and then the board behaves again.
// A reply fault names the kind of reply it waits for, so that the status polls
// a PC sends all the time do not use up a fault meant for a read. Ask for them
// like this:
//
//   board.faults().ReplyLate(4 * kPcTimerTick, ReplyKind::kStatusPoll);
//   board.faults().DropByte(kLastByte, ReplyKind::kRead);      // the checksum
//   board.faults().DamageByte(0, 0x01, ReplyKind::kRead);      // a wrong checksum
//   board.faults().RefuseWrites(2);
//   board.faults().StaleBeforeReply({0x55, 0xAA});
//
// Several faults may hit one reply: stale bytes go first, then the reply's own
// bytes, late as asked, with the dropped one left out and the damaged one
// changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "board/line.h"

namespace board {

// What a reply answers; kAny matches every reply.
enum class ReplyKind : uint8_t { kAny, kStatusPoll, kReady, kRead, kWrite };

// Positions of a reply's own bytes count from 0 (stale bytes do not count);
// kLastByte is the last one: the checksum of a read reply, the only byte of the
// others. A position past the end of the reply leaves it whole.
inline constexpr int kLastByte = -1;

inline constexpr size_t kMaxStaleBytes = 16;

// The PC's timer tick (65536 / 1193182 s), the unit of its reply time-outs.
inline constexpr Nanos kPcTimerTick = 54'925'401;

// What the faults do to one reply, settled when the board makes it.
struct ReplyFaults {
  static constexpr int32_t kNoByte = -1;
  Nanos delay = 0;
  int32_t dropped = kNoByte;  // position of the byte left out
  int32_t damaged = kNoByte;  // position of the byte changed
  uint8_t damage_mask = 0;
  std::array<uint8_t, kMaxStaleBytes> stale{};
  uint8_t stale_count = 0;
};

struct Faults {
  // The first byte of each of the next `replies` replies is ready `delay` later
  // than it would be; the replies behind it on the line wait their turn.
  struct Late {
    int replies = 0;
    ReplyKind kind = ReplyKind::kAny;
    Nanos delay = 0;
  };
  // The byte at `position` of each of the next `replies` replies never goes
  // out; the bytes behind it follow at line rate, without a gap.
  struct LostByte {
    int replies = 0;
    ReplyKind kind = ReplyKind::kAny;
    int position = kLastByte;
  };
  // The byte at `position` goes out XOR `mask`. A read reply's checksum is
  // still that of the right data, so the PC sees a mismatch.
  struct DamagedByte {
    int replies = 0;
    ReplyKind kind = ReplyKind::kAny;
    int position = kLastByte;
    uint8_t mask = 0xFF;
  };
  // `count` bytes go out ahead of each of the next `replies` replies, at the
  // moment the reply would have begun.
  struct StaleBytes {
    int replies = 0;
    ReplyKind kind = ReplyKind::kAny;
    std::array<uint8_t, kMaxStaleBytes> bytes{};
    size_t count = 0;
  };

  // No power: the board hears nothing and sends nothing while this is set.
  // A frame or reply in progress is lost at the first byte that arrives while
  // it is set, so set and clear it between exchanges. The status, memories
  // and paging survive, as in battery-backed memory.
  bool silent = false;
  Late late;
  LostByte drop;
  DamagedByte damage;
  // The next `refuse_writes` complete write frames are answered NAK and store
  // nothing, whether their checksum is right or not.
  int refuse_writes = 0;
  StaleBytes stale;

  void ReplyLate(Nanos delay, ReplyKind kind = ReplyKind::kAny, int replies = 1);
  void DropByte(int position, ReplyKind kind = ReplyKind::kAny, int replies = 1);
  void DamageByte(int position, uint8_t mask, ReplyKind kind = ReplyKind::kAny,
                  int replies = 1);
  void RefuseWrites(int writes);
  // At most kMaxStaleBytes bytes; more are cut off.
  void StaleBeforeReply(std::initializer_list<uint8_t> bytes,
                        ReplyKind kind = ReplyKind::kAny, int replies = 1);
  // All faults off, silence included.
  void Clear();

  // For the board: uses up what applies to a reply of `kind` with `length`
  // bytes of its own.
  ReplyFaults TakeForReply(ReplyKind kind, size_t length) {
    if (late.replies <= 0 && drop.replies <= 0 && damage.replies <= 0 && stale.replies <= 0) return {};
    return TakeSomeForReply(kind, length);
  }
  // For the board: whether the write frame just completed is to be refused.
  bool TakeRefusal();

 private:
  ReplyFaults TakeSomeForReply(ReplyKind kind, size_t length);
};

}  // namespace board
