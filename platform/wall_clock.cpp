#include "platform/wall_clock.h"

#include <errno.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <poll.h>
#include <time.h>

namespace platform {
namespace {

Nanos MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanos{now.tv_sec} * kSecond + now.tv_nsec;
}

}  // namespace

WallClock::WallClock(TimeSource source)
    : source_(source != nullptr ? source : &MonotonicNow), origin_(source_()) {
#if defined(__linux__)
  // The line's events are 1.15 ms apart: the kernel's default 50 us of slack on
  // every wake-up would stretch a long frame by several per cent.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

Nanos WallClock::Now() const { return stall_guard_.PcTime(source_() - origin_); }

bool WallClock::AddInput(int fd, InputReady ready, void* context) {
  if (input_count_ == kMaxInputs) return false;
  inputs_[input_count_++] = Input{fd, ready, context};
  return true;
}

void WallClock::RemoveInput(int fd) {
  for (int i = 0; i < input_count_; ++i) {
    if (inputs_[i].fd == fd) {
      inputs_[i] = inputs_[--input_count_];
      inputs_[input_count_] = Input{};
      return;
    }
  }
}

bool WallClock::AddBeforeSleep(BeforeSleep hook, void* context) {
  if (before_sleep_count_ == kMaxBeforeSleep) return false;
  before_sleep_[before_sleep_count_++] = Hook{hook, context};
  return true;
}

void WallClock::RemoveBeforeSleep(void* context) {
  for (int i = 0; i < before_sleep_count_; ++i) {
    if (before_sleep_[i].context != context) continue;
    for (int j = i + 1; j < before_sleep_count_; ++j) before_sleep_[j - 1] = before_sleep_[j];
    --before_sleep_count_;
    return;
  }
}

void WallClock::SleepUntil(Nanos due) {
  // However the sleep ends (a callback may throw), the PC is awake again.
  struct Awake {
    StallGuard& guard;
    ~Awake() { guard.Awake(); }
  } awake{stall_guard_};
  stall_guard_.Sleeping(due);
  for (int i = 0; i < before_sleep_count_; ++i) before_sleep_[i].hook(before_sleep_[i].context, Now(), due);
  // A copy, so that a callback may add or remove inputs.
  const std::array<Input, kMaxInputs> inputs = inputs_;
  const int count = input_count_;
  std::array<pollfd, kMaxInputs> fds{};
  for (int i = 0; i < count; ++i) fds[i] = pollfd{inputs[i].fd, POLLIN, 0};
  for (;;) {
    const Nanos now = Now();
    if (due != kNever && now >= due) return;
    timespec timeout{};
    if (due != kNever) {
      timeout.tv_sec = static_cast<time_t>((due - now) / kSecond);
      timeout.tv_nsec = static_cast<long>((due - now) % kSecond);
    }
    const int ready = ppoll(fds.data(), static_cast<nfds_t>(count),
                            due == kNever ? nullptr : &timeout, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;  // a signal: its byte waits on the signal pipe
      return;
    }
    if (ready == 0) continue;  // the time is due, as the loop's test will see
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents != 0) inputs[i].ready(inputs[i].context, fds[i].revents);
    }
    return;
  }
}

}  // namespace platform
