#include "platform/hardware/machine.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/pc/pc.h"

namespace platform {
namespace {

struct Counter {
  static void Handle(void* self) { ++static_cast<Counter*>(self)->count; }
  int count = 0;
};

TEST(Machine, TimerTicksCallUserTickAtBiosRate) {
  VirtualClock clock;
  Pc pc(clock, {});
  Counter ticks;
  pc.machine.SetVector(Bios::kUserTickVector, Vector{&Counter::Handle, &ticks});
  while (pc.machine.Now() < kSecond) pc.machine.WaitForInterrupt();
  // 1193182 / 65536 = 18.2 ticks a second: the 18th tick falls at 0.98 s, the 19th after 1 s.
  EXPECT_EQ(ticks.count, 19);
  EXPECT_EQ(Pit8253::TickTime(1), 54'925'401);
  EXPECT_EQ(Pit8253::TickTime(1'193'182), Nanos{65536} * kSecond);
}

TEST(Machine, MaskedLineWaitsUntilUnmaskedAndInterruptFlagHoldsIt) {
  VirtualClock clock;
  Pc pc(clock, {});
  Counter serial;
  pc.machine.SetVector(0x0C, Vector{&Counter::Handle, &serial});
  pc.pic.SetLine(4, true);  // the BIOS leaves COM1's line masked
  pc.machine.In(0x21);
  EXPECT_EQ(serial.count, 0);

  pc.machine.DisableInterrupts();
  pc.machine.Out(Pic8259::kMaskPort, 0xA8);
  EXPECT_EQ(serial.count, 0);  // the processor holds it off
  pc.machine.EnableInterrupts();
  EXPECT_EQ(serial.count, 1);  // taken at the flag change, once per edge
  pc.machine.In(0x21);
  EXPECT_EQ(serial.count, 1);
}

// The 8259's request follows its line until the acknowledge: a line that
// falls first takes the request away (a cause raised and seen again inside a
// handler is not taken a second time), and a line still high after the
// acknowledge makes no new request until it rises again.
TEST(Machine, ARequestLastsWhileItsLineIsUpAndOnlyAnEdgeMakesANewOne) {
  VirtualClock clock;
  Pc pc(clock, {});
  Counter serial;
  pc.machine.SetVector(0x0C, Vector{&Counter::Handle, &serial});
  const auto com1_requested = [&pc] { return (pc.machine.In(Pic8259::kCommandPort) & 0x10) != 0; };
  pc.machine.Out(Pic8259::kMaskPort, 0xA8);

  pc.machine.DisableInterrupts();
  pc.pic.SetLine(4, true);
  EXPECT_TRUE(com1_requested());
  pc.pic.SetLine(4, false);
  EXPECT_FALSE(com1_requested());
  pc.machine.EnableInterrupts();
  EXPECT_EQ(serial.count, 0);

  pc.pic.SetLine(4, true);
  pc.machine.In(Pic8259::kMaskPort);
  EXPECT_EQ(serial.count, 1);
  pc.machine.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  EXPECT_FALSE(com1_requested());  // still high, but acknowledged
  EXPECT_EQ(serial.count, 1);
  pc.pic.SetLine(4, false);
  pc.pic.SetLine(4, true);
  pc.machine.In(Pic8259::kMaskPort);
  EXPECT_EQ(serial.count, 2);
}

// Wall time for a PC that waits for a key: sleeps end when due, or when the
// key is pressed, whichever comes first.
class KeyPressedAt final : public Clock {
 public:
  explicit KeyPressedAt(Nanos pressed) : pressed_(pressed) {}
  Nanos Now() const override { return now_; }
  Nanos SleepUntil(Nanos due) override {
    ++sleeps;
    if (bios != nullptr && bios->KeysWaiting() == 0 && pressed_ <= due && now_ < pressed_) {
      now_ = pressed_;
      bios->PushKey(0x1C0D);
      return now_;
    }
    if (due != kNever) now_ = due;
    return now_;
  }
  bool IsVirtual() const override { return false; }

  Bios* bios = nullptr;
  int sleeps = 0;

 private:
  const Nanos pressed_;
  Nanos now_ = 0;
};

TEST(Machine, WaitingForAKeyInWallTimeSleepsThroughTicksYetHandsEveryOneOverBeforeTheKey) {
  constexpr Nanos kPressed = 3 * kSecond + 10 * kMillisecond;
  KeyPressedAt clock(kPressed);
  Pc pc(clock, {});
  clock.bios = &pc.bios;
  Counter ticks;
  pc.machine.SetVector(Bios::kUserTickVector, Vector{&Counter::Handle, &ticks});
  EXPECT_EQ(pc.bios.ReadKey(), 0x1C0D);
  int due_before_the_key = 0;
  while (Pit8253::TickTime(due_before_the_key + 1) <= kPressed) ++due_before_the_key;
  EXPECT_EQ(ticks.count, due_before_the_key);
  EXPECT_LE(clock.sleeps, 5) << "woken for each of the " << due_before_the_key << " ticks";
}

// A loop that keeps calling the platform without waiting is stopped and named
// where it polls, also when it polls through a BIOS or DOS service.
static_assert(kGuardsBusyWaits, "the tests run with the busy-wait guard, or a stuck wait hangs them");
TEST(Machine, BusyWaitWithoutWaitForInterruptIsStoppedAtItsOwnPlace) {
  struct Case {
    const char* what;
    void (*poll)(Pc& pc);
    unsigned line;
  };
  const Case cases[] = {
      {"a port", [](Pc& pc) { pc.machine.In(0x21); }, __LINE__},
      {"the keyboard service", [](Pc& pc) { pc.bios.PeekKey(); }, __LINE__},
      {"DOS's print string", [](Pc& pc) { pc.dos.PrintString("$"); }, __LINE__},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualClock clock;
    Pc pc(clock, {});
    try {
      for (;;) c.poll(pc);
    } catch (const BusyWaitStuck& stuck) {
      EXPECT_TRUE(std::string_view(stuck.where.file_name()).ends_with("machine_test.cpp")) << stuck.where.file_name();
      EXPECT_EQ(stuck.where.line(), c.line);
    }
  }
}

}  // namespace
}  // namespace platform
