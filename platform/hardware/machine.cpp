#include "platform/hardware/machine.h"

#include <stdexcept>

namespace platform {

Machine::Machine(Clock& clock)
    : clock_(clock), virtual_time_(clock.IsVirtual()), now_(clock.Now()), time_at_last_look_(now_) {
  ports_.fill(&empty_bus_);
}

void Machine::Attach(uint16_t first_port, uint16_t count, PortDevice* device) {
  if (uint32_t{first_port} + count > kPortCount) throw std::out_of_range("a device beyond the PC's I/O ports");
  for (uint32_t port = first_port; port < uint32_t{first_port} + count; ++port) ports_[port] = device;
}

void Machine::OutWord(uint16_t port, uint16_t value, CallSite where) {
  Touch(where);
  DeviceAt(port)->Out(port, static_cast<uint8_t>(value));
  const auto high_port = static_cast<uint16_t>(port + 1);
  DeviceAt(high_port)->Out(high_port, static_cast<uint8_t>(value >> 8));
  TakeInterrupts();
}

void Machine::CallVector(uint8_t number) {
  Vector vector = vectors_[number];
  if (vector.IsSet()) vector.handler(vector.context);
}

void Machine::Register(Event*) {
  if (event_count_ == kMaxEvents) throw std::out_of_range("more device events than the machine has room for");
  ++event_count_;
}

void Machine::Schedule(Event* event, Nanos due, Nanos slack, Nanos lead) {
  ++schedule_changes_;
  event->due = due;
  event->slack = slack;
  event->lead = lead;
  if (event->armed) return;
  event->armed = true;
  event->armed_slot = armed_count_;
  armed_[armed_count_++] = event;
}

void Machine::Cancel(Event* event) {
  ++schedule_changes_;
  if (event->armed) Disarm(event);
}

void Machine::Disarm(Event* event) {
  Event* last = armed_[--armed_count_];
  armed_[event->armed_slot] = last;
  last->armed_slot = event->armed_slot;
  event->armed = false;
  event->armed_slot = -1;
}

Event* Machine::Earliest() const {
  Event* earliest = nullptr;
  for (int i = 0; i < armed_count_; ++i) {
    if (earliest == nullptr || armed_[i]->due < earliest->due) earliest = armed_[i];
  }
  return earliest;
}

Nanos Machine::NextDue() const {
  const Event* earliest = Earliest();
  return earliest == nullptr ? kNever : earliest->due;
}

Nanos Machine::NextWakeUp(Nanos extra_slack) const {
  Nanos next = kNever;
  for (int i = 0; i < armed_count_; ++i) {
    const Event* event = armed_[i];
    const Nanos slack = event->slack > extra_slack ? event->slack : extra_slack;
    const Nanos latest = slack >= kNever - event->due ? kNever : event->due + slack;
    if (latest < next) next = latest;
  }
  return next;
}

bool Machine::EventsOverdue() const {
  if (virtual_time_) return false;  // each event is handled when it is due
  const Event* earliest = Earliest();
  return earliest != nullptr && earliest->due <= clock_.Now();
}

void Machine::Wait(Nanos extra_slack, CallSite where) {
  Touch(where);
  if (virtual_time_) {
    WaitInVirtualTime();
    return;
  }
  // Wall time may handle an event early or late within its margins, and wake
  // once for several.
  const auto handled_from = [](const Event* event) { return event->due - event->lead; };
  Event* earliest = Earliest();
  // An event that the wall clock had already reached when it was last read
  // needs no new reading (the wall clock, not the machine's time, which may be
  // ahead of it).
  Nanos now = earliest != nullptr && handled_from(earliest) <= wall_read_ ? wall_read_ : clock_.Now();
  if (earliest == nullptr || handled_from(earliest) > now) {
    const Nanos until = NextWakeUp(extra_slack);
    const uint64_t changes = schedule_changes_;
    now = clock_.SleepUntil(until);
    // Input, or a test that had the processor meanwhile, may have armed an event.
    if (schedule_changes_ != changes) earliest = Earliest();
  }
  wall_read_ = now;
  if (earliest != nullptr && handled_from(earliest) <= now) {
    // Handled late or early in wall time, the machine's time is the event's.
    if (earliest->due > now_) now_ = earliest->due;
    Disarm(earliest);
    earliest->fire(earliest->context);
  } else if (now > now_) {
    now_ = now;
  }
  TakeInterrupts();
}

// Virtual time keeps every event exact: the clock jumps to the next one.
void Machine::WaitInVirtualTime() {
  Event* earliest = Earliest();
  Nanos now = clock_.Now();
  if (earliest == nullptr || earliest->due > now) {
    const uint64_t changes = schedule_changes_;
    now = clock_.SleepUntil(earliest == nullptr ? kNever : earliest->due);
    // A test that had the processor meanwhile may have armed an event.
    if (schedule_changes_ != changes) earliest = Earliest();
  }
  if (earliest != nullptr && earliest->due <= now) {
    Disarm(earliest);
    earliest->fire(earliest->context);
  }
  TakeInterrupts();
}

void Machine::LookForProgress(CallSite where) {
  calls_before_look_ = kBusyWaitLimit;
  if (!virtual_time_) return;
  const Nanos now = clock_.Now();
  if (now == time_at_last_look_) throw BusyWaitStuck{where};
  time_at_last_look_ = now;
}

void Machine::DispatchInterrupts() {
  while (interrupt_state_ == (kInterruptLine | kInterruptFlag)) {
    const uint8_t number = controller_->Acknowledge();
    // The processor clears IF on entry; IRET restores it.
    interrupt_state_ = static_cast<uint8_t>((interrupt_state_ & ~kInterruptFlag) | kInHandler);
    CallVector(number);
    interrupt_state_ = static_cast<uint8_t>((interrupt_state_ & ~kInHandler) | kInterruptFlag);
  }
}

}  // namespace platform
