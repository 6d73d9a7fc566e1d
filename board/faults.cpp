/*
 * Arms faults and hands them out to replies. Each setter overwrites the whole record of its fault,
 * so a second call replaces the first instead of queueing behind it. TakeSomeForReply() then
 * checks the four reply faults independently, uses up one count of each that matches, and copies
 * the effects into a ReplyFaults that no longer depends on this state.
 */
#include "board/faults.h"

#include <algorithm>

namespace board {
namespace {

bool Applies(int replies, ReplyKind wanted, ReplyKind kind) {
  return replies > 0 && (wanted == ReplyKind::kAny || wanted == kind);
}

// With a length of 5, kLastByte gives 4 and position 5 gives kNoByte. An empty reply turns
// kLastByte into 0 - 1, which is kNoByte as well.
int32_t Resolve(int position, size_t length) {
  if (position == kLastByte) return static_cast<int32_t>(length) - 1;
  if (position < 0 || static_cast<size_t>(position) >= length) return ReplyFaults::kNoByte;
  return position;
}

}  // namespace

void Faults::ReplyLate(Nanos delay, ReplyKind kind, int replies) {
  late = {.replies = replies, .kind = kind, .delay = delay};
}

void Faults::DropByte(int position, ReplyKind kind, int replies) {
  drop = {.replies = replies, .kind = kind, .position = position};
}

void Faults::DamageByte(int position, uint8_t mask, ReplyKind kind, int replies) {
  damage = {.replies = replies, .kind = kind, .position = position, .mask = mask};
}

void Faults::RefuseWrites(int writes) { refuse_writes = writes; }

void Faults::StaleBeforeReply(std::initializer_list<uint8_t> bytes, ReplyKind kind,
                              int replies) {
  stale = {.replies = replies, .kind = kind};
  stale.count = std::min(bytes.size(), kMaxStaleBytes);
  std::copy_n(bytes.begin(), stale.count, stale.bytes.begin());
}

void Faults::Clear() { *this = Faults{}; }

ReplyFaults Faults::TakeSomeForReply(ReplyKind kind, size_t length) {
  ReplyFaults result;
  if (Applies(late.replies, late.kind, kind)) {
    --late.replies;
    result.delay = late.delay;
  }
  if (Applies(drop.replies, drop.kind, kind)) {
    // The count goes down before the position is resolved, so a position past the end still spends
    // the fault.
    --drop.replies;
    result.dropped = Resolve(drop.position, length);
  }
  if (Applies(damage.replies, damage.kind, kind)) {
    --damage.replies;
    result.damaged = Resolve(damage.position, length);
    result.damage_mask = damage.mask;
  }
  if (Applies(stale.replies, stale.kind, kind)) {
    --stale.replies;
    result.stale = stale.bytes;
    result.stale_count = static_cast<uint8_t>(std::min(stale.count, kMaxStaleBytes));
  }
  return result;
}

bool Faults::TakeRefusal() {
  if (refuse_writes <= 0) return false;
  --refuse_writes;
  return true;
}

}  // namespace board
