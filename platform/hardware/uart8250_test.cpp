#include "platform/hardware/uart8250.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/pc/pc.h"
#include "test_support/recording_line.h"

namespace platform {
namespace {

constexpr uint16_t kBase = 0x3F8;
constexpr int kIrq = 4;
constexpr uint8_t kVector = Pic8259::kVectorBase + kIrq;
constexpr Nanos kChar = RecordingLine::kCharacterTime9600;  // 1,145,833 ns

constexpr uint16_t kRbr = Uart8250::kData;
constexpr uint16_t kThr = Uart8250::kData;
constexpr uint16_t kIer = Uart8250::kInterruptEnable;
constexpr uint16_t kIir = Uart8250::kInterruptId;
constexpr uint16_t kLcr = Uart8250::kLineControl;
constexpr uint16_t kMcr = Uart8250::kModemControl;
constexpr uint16_t kLsr = Uart8250::kLineStatus;
constexpr uint16_t kMsr = Uart8250::kModemStatus;

// LSR with nothing received and nothing to send.
constexpr uint8_t kLsrIdle = Uart8250::kLsrHoldingEmpty | Uart8250::kLsrTransmitterEmpty;

class UartTest : public ::testing::Test {
 protected:
  uint8_t In(uint16_t reg) { return machine.In(static_cast<uint16_t>(kBase + reg)); }
  void Out(uint16_t reg, uint8_t value) { machine.Out(static_cast<uint16_t>(kBase + reg), value); }

  // How the serial driver opens the port: 9600 baud, 8 data bits, 2 stop bits, no parity.
  void Program9600_8N2() {
    Out(kIer, 0x00);
    Out(kLcr, 0x80);
    machine.OutWord(kBase, 0x000C);
    Out(kLcr, 0x07);
  }

  // Lets virtual time pass up to `time`, handling every device event on the way.
  void RunUntil(Nanos time) {
    while (machine.NextDue() <= time) machine.WaitForInterrupt();
    clock.SleepUntil(time);
  }

  VirtualClock clock;
  Machine machine{clock};
  Pic8259 pic{machine};
  RecordingLine line;
  Uart8250 uart{machine, pic, kBase, kIrq, &line};
};

TEST_F(UartTest, DivisorLatchAndLineControlGiveTheLineItsSettings) {
  struct Case {
    uint8_t lcr;
    uint16_t divisor;
    LineSettings expected;
    Nanos character_time;
  };
  const Case cases[] = {
      {0x07, 12, {9600, 8, 2, Parity::kNone}, 1'145'833},
      {0x03, 1, {115200, 8, 1, Parity::kNone}, 86'805},
      {0x1A, 96, {1200, 7, 1, Parity::kEven}, 8'333'333},
      {0x0B, 3, {38400, 8, 1, Parity::kOdd}, 286'458},
      {0x2B, 12, {9600, 8, 1, Parity::kMark}, 1'145'833},
      {0x3B, 12, {9600, 8, 1, Parity::kSpace}, 1'145'833},
      {0x04, 0x0417, {110, 5, 2, Parity::kNone}, 72'727'272},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LCR " << int{c.lcr} << " divisor " << c.divisor);
    Out(kLcr, static_cast<uint8_t>(Uart8250::kLcrDivisorLatch | c.lcr));
    Out(0, static_cast<uint8_t>(c.divisor));
    Out(1, static_cast<uint8_t>(c.divisor >> 8));
    EXPECT_EQ(In(0), c.divisor & 0xFF);
    EXPECT_EQ(In(1), c.divisor >> 8);
    Out(kLcr, c.lcr);
    EXPECT_EQ(In(kLcr), c.lcr);
    EXPECT_EQ(In(kIer), 0x00);  // with the latch closed base+1 is IER again
    EXPECT_EQ(line.settings(), c.expected);
    EXPECT_EQ(uart.settings(), c.expected);
    EXPECT_EQ(c.expected.CharacterTime(), c.character_time);
  }
}

TEST_F(UartTest, TheLineIsToldEachChangeOnceAsTheDriverOpensThePort) {
  Program9600_8N2();
  const std::vector<LineSettings> expected = {
      {0, 5, 1, Parity::kNone},     // as plugged in, before a divisor was latched
      {9600, 5, 1, Parity::kNone},  // the divisor takes effect at once
      {9600, 8, 2, Parity::kNone},
  };
  EXPECT_EQ(line.configurations(), expected);
}

// A script for one test: at `time`, write a byte to THR or check LSR.
struct TransmitStep {
  Nanos time;
  enum { kWrite, kExpectLsr } action;
  uint8_t value;
};

TEST_F(UartTest, BytesReachTheLineOneCharacterTimeAfterTheyStartShifting) {
  Program9600_8N2();
  constexpr Nanos kLater = 10 * kMillisecond;
  const TransmitStep script[] = {
      {0, TransmitStep::kExpectLsr, kLsrIdle},
      {0, TransmitStep::kWrite, 'A'},
      {0, TransmitStep::kExpectLsr, Uart8250::kLsrHoldingEmpty},  // A went straight to the shifter
      {0, TransmitStep::kWrite, 'B'},
      {0, TransmitStep::kExpectLsr, 0x00},                        // B waits in THR
      {kChar - 1, TransmitStep::kExpectLsr, 0x00},
      {kChar, TransmitStep::kExpectLsr, Uart8250::kLsrHoldingEmpty},  // A out, B shifting
      {2 * kChar, TransmitStep::kExpectLsr, kLsrIdle},
      {kLater, TransmitStep::kWrite, 'C'},
      {kLater + kChar / 2, TransmitStep::kWrite, 'D'},
      {kLater + kChar, TransmitStep::kExpectLsr, Uart8250::kLsrHoldingEmpty},
  };
  for (const TransmitStep& step : script) {
    RunUntil(step.time);
    if (step.action == TransmitStep::kWrite) {
      Out(kThr, step.value);
    } else {
      EXPECT_EQ(In(kLsr), step.value) << "at " << step.time;
    }
  }
  RunUntil(kSecond);
  const std::vector<RecordingLine::Sent> expected = {
      {'A', kChar},
      {'B', 2 * kChar},
      {'C', kLater + kChar},
      {'D', kLater + 2 * kChar},
  };
  EXPECT_EQ(line.sent(), expected);
  EXPECT_EQ(machine.NextDue(), kNever);
}

TEST_F(UartTest, ALineThatTakesBytesAheadIsGivenEachAsItsPlaceOnTheLineIsFixed) {
  RecordingLine ahead(true);
  uart.Connect(&ahead);
  Program9600_8N2();
  struct Given {
    uint8_t byte;
    Nanos at;       // when the line was given it
    Nanos on_line;  // when it will have left the UART
    bool operator==(const Given&) const = default;
  };
  std::vector<Given> given;
  ahead.SetResponder([&](RecordingLine&, uint8_t byte, Nanos on_line) {
    given.push_back({byte, machine.Now(), on_line});
  });
  constexpr Nanos kLater = 10 * kMillisecond;
  const TransmitStep script[] = {
      {0, TransmitStep::kWrite, 'A'},                // straight to the shifter
      {0, TransmitStep::kWrite, 'B'},                // waits in THR behind A
      {kChar + kChar / 2, TransmitStep::kWrite, 'C'},  // behind B, which shifts
      {kLater, TransmitStep::kWrite, 'D'},           // the line was idle
  };
  for (const TransmitStep& step : script) {
    RunUntil(step.time);
    Out(kThr, step.value);
  }
  RunUntil(kSecond);
  const std::vector<Given> expected = {
      {'A', 0, kChar},
      {'B', 0, 2 * kChar},
      {'C', kChar + kChar / 2, 3 * kChar},
      {'D', kLater, kLater + kChar},
  };
  EXPECT_EQ(given, expected);
  // The line's own record keeps the times the bytes leave, as for any line.
  const std::vector<RecordingLine::Sent> sent = {
      {'A', kChar}, {'B', 2 * kChar}, {'C', 3 * kChar}, {'D', kLater + kChar}};
  EXPECT_EQ(ahead.sent(), sent);
  EXPECT_TRUE(line.sent().empty());
}

// Wall time as a busy PC sees it: every sleep wakes `lateness` after it was due.
class LateClock final : public Clock {
 public:
  explicit LateClock(Nanos lateness) : lateness_(lateness) {}
  Nanos Now() const override { return now_; }
  Nanos SleepUntil(Nanos due) override {
    ++sleeps_;
    if (due != kNever && due + lateness_ > now_) now_ = due + lateness_;
    return now_;
  }
  bool IsVirtual() const override { return false; }
  int sleeps() const { return sleeps_; }

 private:
  const Nanos lateness_;
  Nanos now_ = 0;
  int sleeps_ = 0;
};

TEST(UartInWallTime, WakingLateNeverMovesAByteOnTheLine) {
  // An interrupt-driven frame of 40 bytes, then a short frame once the line
  // has been idle: each byte leaves exactly when the line is free, however
  // late the PC wakes, and the PC wakes once for several bytes.
  LateClock clock(3 * kMillisecond);
  Machine machine(clock);
  Pic8259 pic(machine);
  RecordingLine line(true);
  Uart8250 uart(machine, pic, kBase, kIrq, &line);
  machine.Out(kBase + kLcr, 0x80);
  machine.OutWord(kBase, 0x000C);
  machine.Out(kBase + kLcr, 0x07);
  std::vector<Nanos> expected;
  for (int i = 1; i <= 40; ++i) {
    machine.Out(kBase + kThr, static_cast<uint8_t>(i));
    expected.push_back(i * kChar);
    // The driver's busy wait: the next byte goes in once THR is empty again.
    while (!(machine.In(kBase + kLsr) & Uart8250::kLsrHoldingEmpty)) machine.WaitForInterrupt();
  }
  while (!(machine.In(kBase + kLsr) & Uart8250::kLsrTransmitterEmpty)) machine.WaitForInterrupt();
  EXPECT_LT(clock.sleeps(), 20);
  clock.SleepUntil(clock.Now() + 100 * kMillisecond);
  machine.WaitForInterrupt();  // nothing is due: the machine's time is the wall clock's again
  const Nanos written = machine.Now();
  EXPECT_EQ(written, clock.Now());
  machine.Out(kBase + kThr, 0xAA);
  machine.Out(kBase + kThr, 0xAB);
  expected.push_back(written + kChar);
  expected.push_back(written + 2 * kChar);

  std::vector<Nanos> on_line;
  for (const RecordingLine::Sent& sent : line.sent()) on_line.push_back(sent.time);
  EXPECT_EQ(on_line, expected);
}

TEST(UartInWallTime, TheTransmitterRunsAheadByItsLeadButNeverPastATick) {
  LateClock clock(0);
  Machine machine(clock);
  Pic8259 pic(machine);
  RecordingLine line(true);
  Uart8250 uart(machine, pic, kBase, kIrq, &line);
  struct Given {
    Nanos wall;  // when the line was given the byte
    Nanos on_line;
  };
  std::vector<Given> given;
  line.SetResponder([&](RecordingLine&, uint8_t, Nanos on_line) { given.push_back({clock.Now(), on_line}); });
  // Something of the PC's own that must not be passed, as the timer's tick.
  constexpr Nanos kTick = 30 * kMillisecond;
  Event tick{[](void*) {}, nullptr};
  machine.Register(&tick);
  machine.Schedule(&tick, kTick);
  machine.Out(kBase + kLcr, 0x80);
  machine.OutWord(kBase, 0x000C);
  machine.Out(kBase + kLcr, 0x07);
  constexpr int kBytes = 100;
  for (int i = 0; i < kBytes; ++i) {
    machine.Out(kBase + kThr, static_cast<uint8_t>(i));
    while (!(machine.In(kBase + kLsr) & Uart8250::kLsrHoldingEmpty)) machine.WaitForInterrupt();
  }
  while (!(machine.In(kBase + kLsr) & Uart8250::kLsrTransmitterEmpty)) machine.WaitForInterrupt();

  ASSERT_EQ(given.size(), static_cast<std::size_t>(kBytes));
  for (int i = 0; i < kBytes; ++i) {
    SCOPED_TRACE(testing::Message() << "byte " << i);
    EXPECT_EQ(given[i].on_line, (i + 1) * kChar);
    EXPECT_LE(given[i].on_line - given[i].wall, Uart8250::kTransmitLead + 2 * kChar);
    if (given[i].wall < kTick) {
      EXPECT_LE(given[i].on_line, kTick + 2 * kChar);
    }
  }
  // About 115 ms of line time: a few wake-ups, not one for each byte.
  EXPECT_LE(clock.sleeps(), 6);
}

TEST_F(UartTest, WithoutADivisorAByteWaitsInThrUntilOneIsLatched) {
  Out(kLcr, 0x03);
  Out(kThr, 0x5A);
  RunUntil(kSecond);
  EXPECT_EQ(In(kLsr), 0x00);
  EXPECT_EQ(machine.NextDue(), kNever);  // the chip's clock stands still
  EXPECT_TRUE(line.sent().empty());

  Out(kLcr, 0x83);
  Out(0, 12);
  Out(kLcr, 0x03);
  RunUntil(2 * kSecond);
  const std::vector<RecordingLine::Sent> expected = {{0x5A, kSecond + 10 * kSecond / 9600}};
  EXPECT_EQ(line.sent(), expected);
}

TEST_F(UartTest, ShortWordsCarryOnlyTheirDataBits) {
  Out(kLcr, 0x80);
  Out(0, 12);
  Out(kLcr, 0x02);  // 7 data bits
  Out(kThr, 0xC1);
  line.Deliver(0xFF, kMillisecond);
  RunUntil(kSecond);
  ASSERT_EQ(line.sent().size(), 1u);
  EXPECT_EQ(line.sent()[0].byte, 0x41);
  EXPECT_EQ(In(kRbr), 0x7F);
}

TEST_F(UartTest, BytesLandInRbrWhenTheyArriveButNoFasterThanTheLineRate) {
  Program9600_8N2();
  line.Deliver(0x11, 1 * kMillisecond);
  line.Deliver(0x22, 1 * kMillisecond + kChar / 2);  // too close behind the first
  line.DeliverBytes({0x33, 0x44, 0x55}, 10 * kMillisecond, 0);  // a burst, as a pty hands it over
  struct Landed {
    uint8_t byte;
    Nanos time;
    bool operator==(const Landed&) const = default;
  };
  std::vector<Landed> landed;
  auto take_ready = [&] {
    if (In(kLsr) & Uart8250::kLsrDataReady) landed.push_back({In(kRbr), machine.Now()});
  };
  while (machine.NextDue() != kNever) {
    machine.WaitForInterrupt();
    take_ready();
  }
  // A byte from a device endpoint: it arrived "now", at a moment nobody scheduled.
  RunUntil(20 * kMillisecond);
  line.Deliver(0x66, machine.Now());
  machine.WaitForInterrupt();
  take_ready();

  const std::vector<Landed> expected = {
      {0x11, 1 * kMillisecond},
      {0x22, 1 * kMillisecond + kChar},
      {0x33, 10 * kMillisecond},
      {0x44, 10 * kMillisecond + kChar},
      {0x55, 10 * kMillisecond + 2 * kChar},
      {0x66, 20 * kMillisecond},
  };
  EXPECT_EQ(landed, expected);
  EXPECT_EQ(In(kLsr), kLsrIdle);
}

TEST_F(UartTest, AByteArrivingWhileRbrIsFullOverwritesItAndSetsOverrun) {
  Program9600_8N2();
  Out(kIer, Uart8250::kIerLineStatus);
  line.DeliverBytes({0x01, 0x02, 0x03}, kChar);
  RunUntil(kChar);
  EXPECT_EQ(In(kIir), Uart8250::kIirNone);
  RunUntil(2 * kChar);
  EXPECT_EQ(In(kIir), Uart8250::kIirLineStatus);
  RunUntil(4 * kChar);
  EXPECT_EQ(In(kLsr), kLsrIdle | Uart8250::kLsrDataReady | Uart8250::kLsrOverrun);
  EXPECT_EQ(In(kLsr), kLsrIdle | Uart8250::kLsrDataReady);  // reading LSR cleared overrun
  EXPECT_EQ(In(kIir), Uart8250::kIirNone);
  EXPECT_EQ(In(kRbr), 0x03);  // the bytes that were waiting are lost
  EXPECT_EQ(In(kLsr), kLsrIdle);

  line.Deliver(0x04, 5 * kChar);
  RunUntil(5 * kChar);
  EXPECT_EQ(In(kLsr), kLsrIdle | Uart8250::kLsrDataReady);
  EXPECT_EQ(In(kRbr), 0x04);
}

// Bytes a far end sent faster than the line could carry, which the line lost
// ahead of this one: the chip reports an overrun with the byte that made it.
TEST_F(UartTest, BytesTheLineLostAheadOfAByteSetOverrunWithIt) {
  Program9600_8N2();
  line.Deliver(0x01, kChar);
  line.Deliver(0x02, 3 * kChar, true);
  RunUntil(kChar);
  EXPECT_EQ(In(kLsr), kLsrIdle | Uart8250::kLsrDataReady);
  EXPECT_EQ(In(kRbr), 0x01);
  RunUntil(3 * kChar);
  EXPECT_EQ(In(kLsr), kLsrIdle | Uart8250::kLsrDataReady | Uart8250::kLsrOverrun);
  EXPECT_EQ(In(kRbr), 0x02);
  EXPECT_EQ(In(kLsr), kLsrIdle);
}

TEST_F(UartTest, IirReportsCausesInTheChipsPriorityOrder) {
  Program9600_8N2();
  // Every cause at once: a cable pulled and plugged back in (modem deltas), THR
  // empty, a received byte and an overrun.
  uart.Connect(nullptr);
  uart.Connect(&line);
  line.DeliverBytes({0xAA, 0xBB}, kChar);
  RunUntil(2 * kChar);
  Out(kIer, 0x0F);
  Out(kMcr, 0x0B);
  EXPECT_TRUE(uart.interrupt_output());

  struct Step {
    uint8_t expected_iir;
    uint16_t then_read;  // the register whose read services the cause
  };
  const Step steps[] = {
      {Uart8250::kIirLineStatus, kLsr},
      {Uart8250::kIirReceivedData, kRbr},
      {Uart8250::kIirTransmitterEmpty, kIir},  // reading IIR is the service
      {Uart8250::kIirModemStatus, kMsr},
      {Uart8250::kIirNone, kIir},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "expecting IIR " << int{step.expected_iir});
    EXPECT_EQ(In(kIir), step.expected_iir);
    if (step.expected_iir != Uart8250::kIirTransmitterEmpty) {
      EXPECT_EQ(In(kIir), step.expected_iir);  // seeing the other causes does not clear them
    }
    In(step.then_read);
  }
  EXPECT_FALSE(uart.interrupt_output());
  EXPECT_EQ(In(kMsr), Uart8250::kMsrCts | Uart8250::kMsrDsr | Uart8250::kMsrDcd);
}

TEST_F(UartTest, ModemStatusShowsTheCableAndItsChanges) {
  EXPECT_EQ(In(kMsr), 0xB0);  // plugged in before power-on: lines up, no change latched
  uart.Connect(nullptr);
  EXPECT_EQ(In(kMsr), 0x0B);  // CTS, DSR and DCD dropped
  EXPECT_EQ(In(kMsr), 0x00);
  uart.Connect(&line);
  EXPECT_EQ(In(kMsr), 0xBB);
  EXPECT_EQ(In(kMsr), 0xB0);
}

TEST_F(UartTest, ThrEmptyInterruptIsRaisedBySwitchingItOnAndClearedBySeeingIt) {
  Program9600_8N2();
  struct Step {
    Nanos time;
    enum { kWriteIer, kWriteThr, kReadIir } action;
    uint8_t value;  // written, or the IIR value expected
  };
  const Step steps[] = {
      {0, Step::kWriteIer, 0x01},
      {0, Step::kReadIir, Uart8250::kIirNone},
      {0, Step::kWriteIer, 0x03},  // switched on while THR is empty
      {0, Step::kReadIir, Uart8250::kIirTransmitterEmpty},
      {0, Step::kReadIir, Uart8250::kIirNone},  // seen once, gone
      {0, Step::kWriteIer, 0x03},               // already on: nothing new
      {0, Step::kReadIir, Uart8250::kIirNone},
      {0, Step::kWriteIer, 0x01},
      {0, Step::kWriteIer, 0x03},               // off and on again: raised again
      {0, Step::kWriteThr, 'x'},                // the write clears it, but the byte moves on at once
      {0, Step::kReadIir, Uart8250::kIirTransmitterEmpty},
      {0, Step::kWriteThr, 'y'},                // waits in THR behind x
      {0, Step::kReadIir, Uart8250::kIirNone},
      {kChar, Step::kReadIir, Uart8250::kIirTransmitterEmpty},  // y moved to the shifter
      {kChar, Step::kWriteIer, 0x01},
      {kChar, Step::kReadIir, Uart8250::kIirNone},
  };
  for (const Step& step : steps) {
    RunUntil(step.time);
    switch (step.action) {
      case Step::kWriteIer:
        Out(kIer, step.value);
        break;
      case Step::kWriteThr:
        Out(kThr, step.value);
        break;
      case Step::kReadIir:
        EXPECT_EQ(In(kIir), step.value) << "step " << (&step - steps);
        break;
    }
  }
}

TEST_F(UartTest, Out2GatesTheInterruptLineToThe8259) {
  Program9600_8N2();
  Out(kIer, 0x03);  // THR empty is pending from here on
  Out(kMcr, 0x03);  // DTR and RTS, OUT2 off
  EXPECT_FALSE(uart.interrupt_output());
  EXPECT_EQ(machine.In(Pic8259::kCommandPort) & (1 << kIrq), 0);  // nothing latched in the IRR

  Out(kMcr, 0x0B);  // OUT2 on: a rising edge reaches the 8259
  EXPECT_TRUE(uart.interrupt_output());
  EXPECT_NE(machine.In(Pic8259::kCommandPort) & (1 << kIrq), 0);

  Out(kMcr, 0x03);
  EXPECT_FALSE(uart.interrupt_output());
  EXPECT_EQ(In(kIir), Uart8250::kIirTransmitterEmpty);  // the cause is still there, only gated
}

// The serial driver's interrupt handler, just enough of it to see the UART
// through an interrupt-driven transfer.
struct DriverModel {
  static void Interrupt(void* self) {
    auto* driver = static_cast<DriverModel*>(self);
    Machine& machine = *driver->machine;
    machine.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
    for (bool first = true;; first = false) {
      const uint8_t id = machine.In(kBase + kIir) & 0x07;
      if (first) driver->entries.push_back({machine.Now(), id});
      if (id & 0x01) return;
      if (id == Uart8250::kIirReceivedData) {
        driver->received.push_back(machine.In(kBase + kRbr));
        continue;
      }
      if (!(machine.In(kBase + kLsr) & Uart8250::kLsrHoldingEmpty)) continue;
      if (driver->next_to_send == driver->to_send.size()) {
        machine.Out(kBase + kIer, 0x01);
      } else {
        machine.Out(kBase + kThr, driver->to_send[driver->next_to_send++]);
      }
    }
  }

  Machine* machine = nullptr;
  std::vector<uint8_t> to_send;
  std::size_t next_to_send = 0;
  std::vector<uint8_t> received;
  struct Entry {
    Nanos time;
    uint8_t first_iir;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
};

TEST_F(UartTest, AnInterruptDrivenTransferKeepsTheLineBusyByteAfterByte) {
  Program9600_8N2();
  DriverModel driver;
  driver.machine = &machine;
  driver.to_send = {'H', 'E', 'L', 'L', 'O'};
  machine.SetVector(kVector, Vector{&DriverModel::Interrupt, &driver});
  Out(kMcr, 0x0B);
  machine.Out(Pic8259::kMaskPort, static_cast<uint8_t>(~(1 << kIrq)));
  machine.EnableInterrupts();
  Out(kIer, 0x01);
  line.SetResponder([](RecordingLine& far_end, uint8_t byte, Nanos time) {
    if (byte == 'O') far_end.DeliverBytes({'o', 'k'}, time + 3 * kMillisecond);
  });

  Out(kIer, 0x03);  // the driver's re-arm after queueing
  Out(kIer, 0x03);
  RunUntil(kSecond);

  const std::vector<RecordingLine::Sent> expected = {
      {'H', 1 * kChar}, {'E', 2 * kChar}, {'L', 3 * kChar}, {'L', 4 * kChar}, {'O', 5 * kChar},
  };
  EXPECT_EQ(line.sent(), expected);
  EXPECT_EQ(driver.received, (std::vector<uint8_t>{'o', 'k'}));
  constexpr Nanos kReply = 5 * kChar + 3 * kMillisecond;
  const std::vector<DriverModel::Entry> expected_entries = {
      // H to the shifter, E into THR. H moving on raised the line again after
      // the end of interrupt, and seeing THR empty dropped it before the
      // handler returned: the 8259's request went with it, no second entry.
      {0, Uart8250::kIirTransmitterEmpty},
      {1 * kChar, Uart8250::kIirTransmitterEmpty},  // E moved on: L
      {2 * kChar, Uart8250::kIirTransmitterEmpty},  // L
      {3 * kChar, Uart8250::kIirTransmitterEmpty},  // O
      {4 * kChar, Uart8250::kIirTransmitterEmpty},  // nothing left: IER back to 0x01
      {kReply, Uart8250::kIirReceivedData},
      {kReply + kChar, Uart8250::kIirReceivedData},
  };
  EXPECT_EQ(driver.entries, expected_entries);
  EXPECT_EQ(machine.NextDue(), kNever);
}

TEST_F(UartTest, AnIdleUartSchedulesNothing) {
  EXPECT_EQ(machine.NextDue(), kNever);
  Program9600_8N2();
  Out(kIer, 0x01);
  Out(kMcr, 0x0B);
  EXPECT_EQ(machine.NextDue(), kNever);

  Out(kThr, 0x42);
  EXPECT_EQ(machine.NextDue(), kChar);
  line.Deliver(0x24, 30 * kSecond);
  RunUntil(kChar);
  EXPECT_EQ(machine.NextDue(), 30 * kSecond);  // the next thing to happen, nothing in between
  RunUntil(30 * kSecond);
  EXPECT_EQ(In(kRbr), 0x24);
  EXPECT_EQ(machine.NextDue(), kNever);

  uart.Connect(nullptr);
  line.Deliver(0x99, 40 * kSecond);  // on a cable no longer plugged in
  EXPECT_EQ(machine.NextDue(), kNever);
  Out(kThr, 0x43);
  RunUntil(60 * kSecond);
  EXPECT_EQ(In(kLsr), kLsrIdle);  // sent into nothing, and done
  EXPECT_EQ(line.sent().size(), 1u);
  EXPECT_EQ(machine.NextDue(), kNever);
}

TEST(PcSerialPorts, FourUartsOnTheirPortsAndInterruptLines) {
  for (std::size_t i = 0; i < kComPorts.size(); ++i) {
    const ComPortWiring port = kComPorts[i];
    SCOPED_TRACE(testing::Message() << "COM" << i + 1);
    VirtualClock clock;
    RecordingLine line;
    PcSettings settings;
    settings.serial_lines[i] = &line;
    auto pc = std::make_unique<Pc>(clock, settings);
    Machine& machine = pc->machine;
    EXPECT_EQ(pc->uarts[i].base(), port.base);

    machine.Out(static_cast<uint16_t>(port.base + Uart8250::kScratch), static_cast<uint8_t>(0x50 + i));
    for (std::size_t j = 0; j < kComPorts.size(); ++j) {
      machine.Out(static_cast<uint16_t>(kComPorts[j].base + Uart8250::kModemControl), 0x08);
    }
    machine.Out(static_cast<uint16_t>(port.base + Uart8250::kInterruptEnable), 0x02);
    EXPECT_EQ(machine.In(static_cast<uint16_t>(port.base + Uart8250::kScratch)), 0x50 + i);
    // The BIOS leaves both serial lines masked, so the request stays latched in the IRR.
    const uint8_t irr = machine.In(Pic8259::kCommandPort);
    EXPECT_EQ(irr & 0x18, 1 << port.irq_line);

    machine.Out(static_cast<uint16_t>(port.base + Uart8250::kLineControl), 0x83);
    machine.OutWord(port.base, 12);
    machine.Out(static_cast<uint16_t>(port.base + Uart8250::kLineControl), 0x07);
    machine.Out(port.base, 0x7E);
    while (line.sent().empty()) machine.WaitForInterrupt();
    EXPECT_EQ(line.sent()[0], (RecordingLine::Sent{0x7E, kChar}));
  }
}

}  // namespace
}  // namespace platform
