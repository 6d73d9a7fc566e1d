// The processor's view of the PC: the clock, timed device events, the interrupt
// flag, the interrupt vector table, the I/O port bus and real-mode memory.
//
// Interrupts are taken only at platform calls (a port access, a change of the
// interrupt flag, a wait), never in the middle of the program's own code. Time
// passes only in WaitForInterrupt(), the processor's HLT.
#pragma once

#include <array>
#include <cstdint>
#include "platform/call_site.h"

#include "platform/clock.h"

namespace platform {

// An interrupt vector: a handler with its context. A vector whose handler is
// null is unset, as a far pointer of 0000:0000 would be.
struct Vector {
  void (*handler)(void* context) = nullptr;
  void* context = nullptr;
  bool IsSet() const { return handler != nullptr; }
  bool operator==(const Vector&) const = default;
};

// A device on the I/O port bus.
class PortDevice {
 public:
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;

 protected:
  ~PortDevice() = default;
};

// The interrupt controller as the processor sees it: the INTR line and the
// acknowledge cycle that yields a vector number.
class InterruptController {
 public:
  virtual bool InterruptRequested() const = 0;
  virtual uint8_t Acknowledge() = 0;

 protected:
  ~InterruptController() = default;
};

// A timed device event. A device registers its events once and arms them with
// Machine::Schedule; an event fires once per arming.
struct Event {
  void (*fire)(void* context) = nullptr;
  void* context = nullptr;
  Nanos due = 0;
  bool armed = false;
  // In wall time, how much later than due the event may be handled without
  // harm: waking up for it can wait for a later event within that margin.
  Nanos slack = 0;
};

// Thrown when a virtual-time run makes a great many platform calls without
// time passing: a busy wait that forgot WaitForInterrupt() would hang otherwise.
struct BusyWaitStuck {
  CallSite where;
};

class Machine {
 public:
  static constexpr uint32_t kMemorySize = 0x100000;
  static constexpr int kMaxEvents = 32;
  static constexpr int kMaxPortRanges = 16;
  // Platform calls allowed without time passing before a virtual run is stopped.
  static constexpr uint64_t kBusyWaitLimit = 2'000'000;

  explicit Machine(Clock& clock);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // I/O port bus.
  void Attach(uint16_t first_port, uint16_t count, PortDevice* device);
  uint8_t In(uint16_t port, CallSite where = CallSite::current());
  void Out(uint16_t port, uint8_t value,
           CallSite where = CallSite::current());
  // A 16-bit OUT: the low byte to the port, the high byte to the next one.
  void OutWord(uint16_t port, uint16_t value,
               CallSite where = CallSite::current());

  // The processor's interrupt flag.
  void DisableInterrupts(CallSite where = CallSite::current());
  void EnableInterrupts(CallSite where = CallSite::current());
  // PUSHF; CLI ... POPF: returns the flag as it was and clears it.
  bool SaveAndDisableInterrupts(CallSite where = CallSite::current());
  void RestoreInterrupts(bool enabled,
                         CallSite where = CallSite::current());
  bool InterruptsEnabled() const { return interrupts_enabled_; }

  // The interrupt vector table.
  Vector GetVector(uint8_t number) const { return vectors_[number]; }
  void SetVector(uint8_t number, Vector vector) { vectors_[number] = vector; }
  // INT n from code: runs the vector's handler, if any, with the flag as it is.
  void CallVector(uint8_t number);

  void SetInterruptController(InterruptController* controller) { controller_ = controller; }

  // Real-mode memory, 1 MB, by segment and offset.
  uint8_t* At(uint16_t segment, uint16_t offset) {
    return &memory_[(uint32_t{segment} << 4) + offset];
  }

  // Time and events.
  Nanos Now() const { return clock_.Now(); }
  Clock& clock() { return clock_; }
  void Register(Event* event);
  void Schedule(Event* event, Nanos due, Nanos slack = 0);
  void Cancel(Event* event);
  // The earliest armed event's due time, or kNever.
  Nanos NextDue() const;
  // When the processor must be awake again: the earliest due time plus slack.
  Nanos NextWakeUp() const;

  // HLT: lets time pass until the next device event and handles it, then takes
  // any interrupt it raised.
  void WaitForInterrupt(CallSite where = CallSite::current());

  // Every platform call passes here: pending interrupts are taken, and a virtual
  // run that makes too many calls without time passing is stopped.
  void Touch(CallSite where);

 private:
  struct PortRange {
    uint16_t first = 0;
    uint16_t count = 0;
    PortDevice* device = nullptr;
  };

  PortDevice* DeviceAt(uint16_t port) const;
  void TakeInterrupts();
  void FireDueEvent();

  Clock& clock_;
  bool interrupts_enabled_ = false;
  bool in_interrupt_dispatch_ = false;
  uint64_t calls_without_time_ = 0;
  Nanos last_time_ = 0;
  InterruptController* controller_ = nullptr;
  std::array<Vector, 256> vectors_{};
  std::array<PortRange, kMaxPortRanges> ports_{};
  int port_range_count_ = 0;
  std::array<Event*, kMaxEvents> events_{};
  int event_count_ = 0;
  std::array<uint8_t, kMemorySize> memory_{};
};

}  // namespace platform
