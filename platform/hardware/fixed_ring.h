// A first-in first-out ring of N items in fixed storage, for the bytes a
// serial endpoint holds between its descriptor and the UART.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace platform {

template <typename T, std::size_t N>
class FixedRing {
 public:
  static constexpr std::size_t kCapacity = N;

  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == N; }
  std::size_t size() const { return count_; }

  // False when the ring is full: the item is not added.
  bool Push(const T& item) {
    if (full()) return false;
    items_[(head_ + count_) % N] = item;
    ++count_;
    return true;
  }
  const T& front() const { return items_[head_]; }
  void Pop() { Drop(1); }
  // The oldest items that lie one after another in storage, for one write().
  std::span<const T> FrontRun() const {
    const std::size_t until_wrap = N - head_;
    return {&items_[head_], count_ < until_wrap ? count_ : until_wrap};
  }
  // Removes the `count` oldest items (at most size()).
  void Drop(std::size_t count) {
    head_ = (head_ + count) % N;
    count_ -= count;
  }
  void Clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  std::array<T, N> items_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace platform
