#include "platform/machine.h"

namespace platform {

Machine::Machine(Clock& clock) : clock_(clock) { last_time_ = clock_.Now(); }

void Machine::Attach(uint16_t first_port, uint16_t count, PortDevice* device) {
  ports_.at(port_range_count_++) = PortRange{first_port, count, device};
}

PortDevice* Machine::DeviceAt(uint16_t port) const {
  for (int i = 0; i < port_range_count_; ++i) {
    const PortRange& range = ports_[i];
    if (port >= range.first && port - range.first < range.count) return range.device;
  }
  return nullptr;
}

uint8_t Machine::In(uint16_t port, CallSite where) {
  Touch(where);
  PortDevice* device = DeviceAt(port);
  // An empty bus reads as all ones.
  uint8_t value = device ? device->In(port) : 0xFF;
  TakeInterrupts();
  return value;
}

void Machine::Out(uint16_t port, uint8_t value, CallSite where) {
  Touch(where);
  if (PortDevice* device = DeviceAt(port)) device->Out(port, value);
  TakeInterrupts();
}

void Machine::OutWord(uint16_t port, uint16_t value, CallSite where) {
  Touch(where);
  if (PortDevice* device = DeviceAt(port)) device->Out(port, static_cast<uint8_t>(value));
  const auto high_port = static_cast<uint16_t>(port + 1);
  if (PortDevice* device = DeviceAt(high_port)) device->Out(high_port, static_cast<uint8_t>(value >> 8));
  TakeInterrupts();
}

void Machine::DisableInterrupts(CallSite where) {
  Touch(where);
  interrupts_enabled_ = false;
}

void Machine::EnableInterrupts(CallSite where) {
  Touch(where);
  interrupts_enabled_ = true;
  TakeInterrupts();
}

bool Machine::SaveAndDisableInterrupts(CallSite where) {
  Touch(where);
  bool was = interrupts_enabled_;
  interrupts_enabled_ = false;
  return was;
}

void Machine::RestoreInterrupts(bool enabled, CallSite where) {
  Touch(where);
  interrupts_enabled_ = enabled;
  TakeInterrupts();
}

void Machine::CallVector(uint8_t number) {
  Vector vector = vectors_[number];
  if (vector.IsSet()) vector.handler(vector.context);
}

void Machine::Register(Event* event) { events_.at(event_count_++) = event; }

void Machine::Schedule(Event* event, Nanos due, Nanos slack) {
  event->due = due;
  event->slack = slack;
  event->armed = true;
}

void Machine::Cancel(Event* event) { event->armed = false; }

Nanos Machine::NextDue() const {
  Nanos next = kNever;
  for (int i = 0; i < event_count_; ++i) {
    if (events_[i]->armed && events_[i]->due < next) next = events_[i]->due;
  }
  return next;
}

Nanos Machine::NextWakeUp() const {
  Nanos next = kNever;
  for (int i = 0; i < event_count_; ++i) {
    if (events_[i]->armed && events_[i]->due + events_[i]->slack < next) next = events_[i]->due + events_[i]->slack;
  }
  return next;
}

void Machine::FireDueEvent() {
  Event* earliest = nullptr;
  for (int i = 0; i < event_count_; ++i) {
    Event* event = events_[i];
    if (event->armed && (earliest == nullptr || event->due < earliest->due)) earliest = event;
  }
  if (earliest == nullptr || earliest->due > clock_.Now()) return;
  earliest->armed = false;
  earliest->fire(earliest->context);
}

void Machine::WaitForInterrupt(CallSite where) {
  Touch(where);
  Nanos due = NextDue();
  // Virtual time keeps every event exact; wall time may wake once for several.
  if (due > clock_.Now()) clock_.SleepUntil(clock_.IsVirtual() ? due : NextWakeUp());
  FireDueEvent();
  TakeInterrupts();
}

void Machine::Touch(CallSite where) {
  if (clock_.IsVirtual()) {
    Nanos now = clock_.Now();
    if (now != last_time_) {
      last_time_ = now;
      calls_without_time_ = 0;
    } else if (++calls_without_time_ > kBusyWaitLimit) {
      calls_without_time_ = 0;
      throw BusyWaitStuck{where};
    }
  }
  TakeInterrupts();
}

void Machine::TakeInterrupts() {
  // A handler runs with the flag clear; its own port accesses never nest it.
  if (in_interrupt_dispatch_ || controller_ == nullptr) return;
  while (interrupts_enabled_ && controller_->InterruptRequested()) {
    uint8_t number = controller_->Acknowledge();
    in_interrupt_dispatch_ = true;
    interrupts_enabled_ = false;  // the processor clears IF on entry; IRET restores it
    CallVector(number);
    interrupts_enabled_ = true;
    in_interrupt_dispatch_ = false;
  }
}

}  // namespace platform
