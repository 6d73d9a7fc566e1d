// Keys read from the terminal that the BIOS keyboard buffer has no room for
// yet. They wait here, in order, and move into the buffer as the program
// takes keys out, the way a keyboard holds its own keys until the PC reads
// them: a pasted path arrives whole, while the program still sees the BIOS's
// 16-key buffer. While the keys are held (the screen cannot be seen) they all
// wait here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/bios.h"
#include "platform/hardware/fixed_ring.h"

namespace platform {

class TypeAhead final : public KeyboardListener {
 public:
  static constexpr std::size_t kCapacity = 4096;

  explicit TypeAhead(Bios& bios) : bios_(bios) { bios_.SetKeyboard(this); }
  ~TypeAhead() { bios_.SetKeyboard(nullptr); }
  TypeAhead(const TypeAhead&) = delete;
  TypeAhead& operator=(const TypeAhead&) = delete;

  // False when even this queue is full: the key is lost.
  bool Push(uint16_t key_code) {
    const bool kept = waiting_.Push(key_code);
    Feed();
    return kept;
  }
  void Hold(bool held) {
    held_ = held;
    Feed();
  }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  void KeyTaken() override { Feed(); }
  void Feed() {
    while (!held_ && !waiting_.empty() && bios_.PushKey(waiting_.front())) waiting_.Pop();
  }

  Bios& bios_;
  bool held_ = false;
  FixedRing<uint16_t, kCapacity> waiting_;
};

}  // namespace platform
