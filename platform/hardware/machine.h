// The processor's view of the PC: the clock, timed device events, the interrupt
// flag, the interrupt vector table, the I/O port bus and real-mode memory.
//
// Interrupts are taken only at platform calls (a port access, a change of the
// interrupt flag, a wait), never in the middle of the program's own code. Time
// passes only in WaitForInterrupt(), the processor's HLT.
//
// Every port access goes through here, many thousands of times a second of
// line time: the fast paths are inline at every call site (so that each has
// its own prediction of the device it reaches), the interrupt side is one
// byte of state, the ports one table, and only armed events are looked at.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hardware/call_site.h"
#include "platform/hardware/clock.h"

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

// The interrupt controller as the processor sees it: the acknowledge cycle
// that yields a vector number. It drives the INTR line with
// Machine::SetInterruptRequest whenever the line changes, so that the
// processor looks at a level, not at the controller, on every platform call.
class InterruptController {
 public:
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
  // In wall time, how much earlier than due it may be handled, the machine's
  // time then moving on to its due time. Events are still handled in the
  // order they are due, so one with a lead never passes one without.
  Nanos lead = 0;
  int armed_slot = -1;  // the machine's, while armed
};

// Thrown when a virtual-time run makes a great many platform calls without
// time passing: a busy wait that forgot WaitForInterrupt() would hang otherwise.
struct BusyWaitStuck {
  CallSite where;
};
// The guard is a check of the program's own code, as an assertion is: the
// builds that run the tests and the fuzzers have it, the builds users run
// (and the benchmarks) do not.
#ifdef QUIV_GUARD_BUSY_WAITS
inline constexpr bool kGuardsBusyWaits = true;
#else
inline constexpr bool kGuardsBusyWaits = false;
#endif

class Machine {
 public:
  static constexpr uint32_t kMemorySize = 0x100000;
  static constexpr int kMaxEvents = 32;
  // The PC's I/O ports: the ISA bus decodes the low ten address lines.
  static constexpr uint32_t kPortCount = 0x400;
  // A virtual run whose clock has not moved over this many platform calls is
  // stopped (it is looked at once every so many calls).
  static constexpr uint64_t kBusyWaitLimit = 2'000'000;

  explicit Machine(Clock& clock);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // I/O port bus. Ports from kPortCount on are an empty bus.
  void Attach(uint16_t first_port, uint16_t count, PortDevice* device);
  [[gnu::always_inline]] uint8_t In(uint16_t port, CallSite where = CallSite::current()) {
    Touch(where);
    const uint8_t value = DeviceAt(port)->In(port);
    TakeInterrupts();
    return value;
  }
  [[gnu::always_inline]] void Out(uint16_t port, uint8_t value, CallSite where = CallSite::current()) {
    Touch(where);
    DeviceAt(port)->Out(port, value);
    TakeInterrupts();
  }
  // A 16-bit OUT: the low byte to the port, the high byte to the next one.
  void OutWord(uint16_t port, uint16_t value,
               CallSite where = CallSite::current());

  // The processor's interrupt flag.
  void DisableInterrupts(CallSite where = CallSite::current()) {
    Touch(where);
    interrupt_state_ &= static_cast<uint8_t>(~kInterruptFlag);
  }
  void EnableInterrupts(CallSite where = CallSite::current()) {
    Touch(where);
    interrupt_state_ |= kInterruptFlag;
    TakeInterrupts();
  }
  // PUSHF; CLI ... POPF: returns the flag as it was and clears it.
  [[gnu::always_inline]] bool SaveAndDisableInterrupts(CallSite where = CallSite::current()) {
    Touch(where);
    const bool was = InterruptsEnabled();
    interrupt_state_ &= static_cast<uint8_t>(~kInterruptFlag);
    return was;
  }
  [[gnu::always_inline]] void RestoreInterrupts(bool enabled, CallSite where = CallSite::current()) {
    Touch(where);
    if (enabled) {
      interrupt_state_ |= kInterruptFlag;
      TakeInterrupts();
    } else {
      interrupt_state_ &= static_cast<uint8_t>(~kInterruptFlag);
    }
  }
  bool InterruptsEnabled() const { return (interrupt_state_ & kInterruptFlag) != 0; }

  // The interrupt vector table.
  Vector GetVector(uint8_t number) const { return vectors_[number]; }
  void SetVector(uint8_t number, Vector vector) { vectors_[number] = vector; }
  // INT n from code: runs the vector's handler, if any, with the flag as it is.
  void CallVector(uint8_t number);

  void SetInterruptController(InterruptController* controller) { controller_ = controller; }
  // The controller's INTR output.
  void SetInterruptRequest(bool requested) {
    if (requested) {
      interrupt_state_ |= kInterruptLine;
    } else {
      interrupt_state_ &= static_cast<uint8_t>(~kInterruptLine);
    }
  }

  // Real-mode memory, 1 MB, by segment and offset.
  uint8_t* At(uint16_t segment, uint16_t offset) {
    return &memory_[(uint32_t{segment} << 4) + offset];
  }

  // Time and events. In virtual time the clock is the machine's time. In wall
  // time the machine's time moves only in WaitForInterrupt(): to the wall
  // clock, or to the due time of the event it handles, late or with its lead
  // early, so that what the event sets going (the next byte of a frame) is
  // timed from when it was due and a late wake-up never adds up.
  Nanos Now() const { return virtual_time_ ? clock_.Now() : now_; }
  Clock& clock() { return clock_; }
  bool IsVirtual() const { return virtual_time_; }
  void Register(Event* event);
  void Schedule(Event* event, Nanos due, Nanos slack = 0, Nanos lead = 0);
  void Cancel(Event* event);
  // The earliest armed event's due time, or kNever.
  Nanos NextDue() const;
  // When the processor must be awake again: the earliest due time plus slack.
  Nanos NextWakeUp(Nanos extra_slack = 0) const;

  // HLT: lets time pass until the next device event and handles it, then takes
  // any interrupt it raised.
  void WaitForInterrupt(CallSite where = CallSite::current()) { Wait(0, where); }
  // HLT where nothing but outside input (a key) can end the wait: in wall time
  // every event may be handled up to `slack` late, so that the PC need not wake
  // for each tick. The caller handles what is overdue before it acts on the
  // input, so that the tick's chain still sees every tick before the key.
  void WaitForInput(Nanos slack, CallSite where = CallSite::current()) { Wait(slack, where); }
  // In wall time, whether an event is due by the wall clock and not handled yet.
  bool EventsOverdue() const;

  // Every platform call passes here: a virtual run that makes too many calls
  // without time passing is stopped. (An interrupt is raised only by a port
  // access, a change of the flag or an event, and is taken right after it.)
  // Where the guard is built in, the count runs in wall time too, where it is
  // only started again: one decrement costs less than asking first.
  void Touch(CallSite where) {
    if constexpr (kGuardsBusyWaits) {
      if (--calls_before_look_ == 0) [[unlikely]] LookForProgress(where);
    }
  }

 private:
  // Where no device answers: reads are all ones, writes go nowhere.
  class EmptyBus final : public PortDevice {
   public:
    uint8_t In(uint16_t) override { return 0xFF; }
    void Out(uint16_t, uint8_t) override {}
  };

  // The processor's side of interrupts in one byte, which every platform call
  // looks at once: the controller's INTR line, the interrupt flag, and whether
  // a handler runs (its own port accesses never nest it).
  static constexpr uint8_t kInterruptLine = 0x01;
  static constexpr uint8_t kInterruptFlag = 0x02;
  static constexpr uint8_t kInHandler = 0x04;

  PortDevice* DeviceAt(uint16_t port) const { return port < kPortCount ? ports_[port] : &empty_bus_; }
  void TakeInterrupts() {
    if (interrupt_state_ == (kInterruptLine | kInterruptFlag)) [[unlikely]] DispatchInterrupts();
  }
  void DispatchInterrupts();
  void Wait(Nanos extra_slack, CallSite where);
  void WaitInVirtualTime();
  // Cold: its call at every inlined platform call is laid out away from the
  // hot path, which keeps each port access tight.
  [[gnu::cold, gnu::noinline]] void LookForProgress(CallSite where);
  // The armed event due first, or null.
  Event* Earliest() const;
  void Disarm(Event* event);

  Clock& clock_;
  const bool virtual_time_;
  Nanos now_ = 0;        // the machine's time in wall time
  Nanos wall_read_ = 0;  // the wall clock when last read
  uint8_t interrupt_state_ = 0;
  uint64_t calls_before_look_ = kBusyWaitLimit;
  Nanos time_at_last_look_ = 0;
  InterruptController* controller_ = nullptr;
  std::array<Vector, 256> vectors_{};
  mutable EmptyBus empty_bus_;
  std::array<PortDevice*, kPortCount> ports_{};
  int event_count_ = 0;
  // Only the armed events are looked at: usually the tick and a byte or two.
  std::array<Event*, kMaxEvents> armed_{};
  int armed_count_ = 0;
  uint64_t schedule_changes_ = 0;
  std::array<uint8_t, kMemorySize> memory_{};
};

}  // namespace platform
