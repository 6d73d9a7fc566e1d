#include "platform/host/wall_clock.h"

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

bool WallClock::AddInput(int fd, InputReady ready, void* context, Nanos at_most_every) {
  if (input_count_ == kMaxInputs) return false;
  // Never looked at yet: the first sleep looks.
  inputs_[input_count_++] = Input{fd, ready, context, 0, at_most_every, -at_most_every};
  return true;
}

void WallClock::AddSignalInput(int fd, InputReady ready, void* context, std::span<const int> signals) {
  signal_input_ = Input{fd, ready, context};
  sigemptyset(&signals_);
  for (const int signal_number : signals) sigaddset(&signals_, signal_number);
  pthread_sigmask(SIG_BLOCK, &signals_, &mask_in_waits_);
  for (const int signal_number : signals) sigdelset(&mask_in_waits_, signal_number);
}

void WallClock::RemoveInput(int fd) {
  if (signal_input_.fd == fd && fd >= 0) {
    signal_input_ = Input{};
    pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
    return;
  }
  if (Input* input = InputOf(fd)) {
    *input = inputs_[--input_count_];
    inputs_[input_count_] = Input{};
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

WallClock::Input* WallClock::InputOf(int fd) {
  for (int i = 0; i < input_count_; ++i) {
    if (inputs_[i].fd == fd) return &inputs_[i];
  }
  return nullptr;
}

void WallClock::HoldInput(int fd, Nanos until) {
  if (Input* input = InputOf(fd)) input->held_until = until;
}

Nanos WallClock::SleepUntil(Nanos due) {
  // However the sleep ends (a callback may throw), the PC is awake again.
  struct Awake {
    StallGuard& guard;
    ~Awake() { guard.Awake(); }
  } awake{stall_guard_};
  stall_guard_.Sleeping(due);
  Nanos now = Now();
  // A copy, so that a callback may add or remove inputs.
  const std::array<Input, kMaxInputs> inputs = inputs_;
  const int count = input_count_;
  // The sleep ends at `due`, or earlier at a held input's moment.
  const auto sleep_ends = [&](Nanos from) {
    Nanos ends = due;
    for (int i = 0; i < count; ++i) {
      if (inputs[i].held_until > from && inputs[i].held_until < ends) ends = inputs[i].held_until;
    }
    return ends;
  };
  // The hooks are told when the sleep will really end.
  const Nanos ends = sleep_ends(now);
  for (int i = 0; i < before_sleep_count_; ++i) before_sleep_[i].hook(before_sleep_[i].context, now, ends);
  for (;;) {
    if (due != kNever && now >= due) return woke_at_ = now;
    std::array<pollfd, kMaxInputs> fds;     // the first watched_count are used
    std::array<int, kMaxInputs> watched;  // the input behind each of fds
    int watched_count = 0;
    const Nanos wake = sleep_ends(now);
    for (int i = 0; i < count; ++i) {
      const Input& input = inputs[i];
      if (input.held_until > now) continue;
      // When it was last looked at is the input's own, not the copy's.
      Input* const live = input.at_most_every > 0 ? InputOf(input.fd) : nullptr;
      if (live != nullptr) {
        if (wake - now < input.at_most_every && now - live->looked_at < input.at_most_every) continue;
        live->looked_at = now;
      }
      fds[watched_count] = pollfd{input.fd, POLLIN, 0};
      watched[watched_count++] = i;
    }
    timespec timeout{};
    if (wake != kNever) {
      timeout.tv_sec = static_cast<time_t>((wake - now) / kSecond);
      timeout.tv_nsec = static_cast<long>((wake - now) % kSecond);
    }
    const Nanos before = now;
    const bool signals_in = signal_input_.fd >= 0;
    const int ready = ppoll(fds.data(), static_cast<nfds_t>(watched_count),
                            wake == kNever ? nullptr : &timeout, signals_in ? &mask_in_waits_ : nullptr);
    now = Now();
    woke_at_ = now;
    if (ready < 0) {
      if (errno != EINTR) return now;
      if (!signals_in) continue;
      // A signal: its byte waits on the signal pipe.
      signal_input_.ready(signal_input_.context, POLLIN);
      return now;
    }
    if (ready > 0) {
      for (int i = 0; i < watched_count; ++i) {
        const Input& input = inputs[watched[i]];
        if (fds[i].revents != 0) input.ready(input.context, fds[i].revents);
      }
      return now;
    }
    // The time is due, or a held input's moment has come: its owner looks.
    bool handed = false;
    for (int i = 0; i < count; ++i) {
      if (inputs[i].held_until > before && inputs[i].held_until <= now) {
        inputs[i].ready(inputs[i].context, POLLIN);
        handed = true;
      }
    }
    if (handed) return now;
  }
}

}  // namespace platform
