/*
 * Serves the program's video, keyboard and timer needs. Video mode, cursor and tick count live in
 * the PC's own memory, while waiting keys sit in a ring inside the object: PushKey adds behind the
 * last key, ReadKey and PeekKey look at the head. The interrupt handlers are static functions
 * registered with `this`, so the object must stay at its address while its vectors are in use.
 */
#include "platform/pc/bios.h"

#include <cstring>

namespace platform {

Bios::Bios(Machine& machine, uint8_t video_mode) : machine_(machine) {
  *machine_.At(kDataSegment, kVideoModeOffset) = video_mode;
  machine_.SetVector(kTimerVector, Vector{&Bios::TimerInterrupt, this});
  // The other hardware lines end their interrupt and return; the user tick returns at once.
  for (uint8_t vector = kTimerVector + 1; vector < kTimerVector + 8; ++vector) {
    machine_.SetVector(vector, Vector{&Bios::EndOfInterrupt, this});
  }
  machine_.SetVector(kUserTickVector, Vector{&Bios::DoNothing, this});
  // Comes last, so that no interrupt is taken before the vectors above have their handlers.
  machine_.EnableInterrupts();
}

void Bios::TimerInterrupt(void* self) {
  auto* bios = static_cast<Bios*>(self);
  uint8_t* count = bios->machine_.At(kDataSegment, kTickCountOffset);
  uint32_t ticks;
  std::memcpy(&ticks, count, sizeof ticks);
  ++ticks;
  std::memcpy(count, &ticks, sizeof ticks);
  bios->machine_.CallVector(kUserTickVector);
  bios->machine_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
}

void Bios::EndOfInterrupt(void* self) {
  static_cast<Bios*>(self)->machine_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
}

void Bios::DoNothing(void*) {}

uint8_t Bios::video_mode() const {
  return *const_cast<Machine&>(machine_).At(kDataSegment, kVideoModeOffset);
}

void Bios::SetVideoMode(uint8_t mode) {
  *machine_.At(kDataSegment, kVideoModeOffset) = mode;
  uint8_t* cells = machine_.At(mode == 7 ? kMonoSegment : kColourSegment, 0);
  for (int i = 0; i < kCells; ++i) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = 0x07;
  }
  SetCursorPosition(0, 0);
  mode_set_ = true;
  if (display_) display_->VideoModeSet(mode);
}

void Bios::SetCursorPosition(uint8_t row, uint8_t column) {
  uint8_t* cursor = machine_.At(kDataSegment, kCursorOffset);
  cursor[0] = column;
  cursor[1] = row;
}

Bios::CursorPosition Bios::GetCursorPosition() const {
  const uint8_t* cursor = const_cast<Machine&>(machine_).At(kDataSegment, kCursorOffset);
  return CursorPosition{cursor[1], cursor[0]};
}

const uint8_t* Bios::TextCells() {
  return machine_.At(video_mode() == 7 ? kMonoSegment : kColourSegment, 0);
}

uint16_t Bios::ReadKey(CallSite where) {
  for (;;) {
    if (key_count_ == 0 && key_source_ != nullptr) key_source_->KeysWanted(true);
    // Leaving with events overdue would hand out the key ahead of ticks that were due earlier, so
    // the loop waits again even though a key is there.
    if (key_count_ != 0 && !machine_.EventsOverdue()) break;
    machine_.WaitForInput(kKeyWaitSlack, where);
  }
  uint16_t key = keys_[key_head_];
  key_head_ = (key_head_ + 1) % kKeyBufferSize;
  --key_count_;
  // Follows the lowered count, so a listener that calls PushKey from here finds a free slot.
  if (keyboard_ != nullptr) keyboard_->KeyTaken();
  return key;
}

std::optional<uint16_t> Bios::PeekKey(CallSite where) {
  machine_.Touch(where);
  if (key_count_ == 0 && key_source_ != nullptr) key_source_->KeysWanted(false);
  // Tested again because KeysWanted may have led to a PushKey.
  if (key_count_ == 0) return std::nullopt;
  return keys_[key_head_];
}

bool Bios::PushKey(uint16_t key_code) {
  if (key_count_ == kKeyBufferSize) return false;
  // Wraps round the ring: with the head at 14 and 3 keys waiting, the new key goes to slot 17 % 16
  // = 1.
  keys_[(key_head_ + key_count_) % kKeyBufferSize] = key_code;
  ++key_count_;
  return true;
}

}  // namespace platform
