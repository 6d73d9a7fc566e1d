/*
 * Checks the serial driver against the simulated PC, with a scripted far end that records every
 * byte sent and delivers bytes at chosen times. Each test builds its own rig. Time moves only when
 * a test runs the rig or the driver waits, so most timing checks compare exact times instead of
 * allowing a tolerance. A drained transmit queue still leaves the last byte on the wire, so the
 * sending tests run the rig a little longer before they look at the record.
 */
#include "link/serial_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "link/board_protocol.h"
#include "test_support/link_test_rig.h"

namespace board_link {
namespace {

using namespace board_link::bench;
using platform::Pit8253;
using platform::Uart8250;

// The 8259 masks a line whose bit is set, so this bit must be clear for COM1's interrupt to get
// through.
constexpr uint8_t kPicMaskBitCom1 = 1u << kCom1Irq;

// COM1's UART seen through a second, unused base port: every access the driver
// makes is recorded, with the state of the 8259 mask and the interrupt vector
// at that moment, then passed on to the real chip.
class PortSpy final : public platform::PortDevice {
 public:
  // Must lie below Machine::kPortCount (0x400) with all the UART's ports, or Attach throws.
  static constexpr uint16_t kBase = 0x2E0;

  struct Access {
    bool out;
    uint16_t offset;
    uint8_t value;  // written (reads are not compared)
    bool line_unmasked;
    bool vector_ours;
    bool operator==(const Access&) const = default;
  };

  // The vector is sampled here as the one that is not the driver's, so a spy has to be built
  // before SerialOpen runs. The machine keeps a plain pointer to the spy.
  explicit PortSpy(LinkRig& rig)
      : rig_(rig), bios_vector_(rig.pc.machine.GetVector(platform::Pic8259::kVectorBase + kCom1Irq)) {
    rig.pc.machine.Attach(kBase, Uart8250::kPortCount, this);
  }

  uint8_t In(uint16_t port) override {
    // Recorded before it is forwarded, so an entry shows the mask and vector as they stood before
    // the access had any effect.
    Record(false, port, 0);
    return Uart().In(Forwarded(port));
  }
  void Out(uint16_t port, uint8_t value) override {
    Record(true, port, value);
    Uart().Out(Forwarded(port), value);
  }

  std::vector<Access> accesses;

 private:
  Uart8250& Uart() { return rig_.pc.uarts[0]; }
  // Keeps the register offset: 0x2E3 becomes kCom1 + 3, the line control register.
  static uint16_t Forwarded(uint16_t port) { return static_cast<uint16_t>(port - kBase + kCom1); }
  void Record(bool out, uint16_t port, uint8_t value) {
    const platform::Vector vector = rig_.pc.machine.GetVector(platform::Pic8259::kVectorBase + kCom1Irq);
    accesses.push_back({out, static_cast<uint16_t>(port - kBase), value,
                        (rig_.pc.pic.mask() & kPicMaskBitCom1) == 0, !(vector == bios_vector_)});
  }

  LinkRig& rig_;
  platform::Vector bios_vector_;
};

PortSpy::Access Wrote(uint16_t offset, uint8_t value, bool unmasked, bool vector_ours) {
  return {true, offset, value, unmasked, vector_ours};
}
// The value is 0 because In() records 0 for every read. The defaults describe a read made while
// the line is masked and the old vector still stands.
PortSpy::Access Read(uint16_t offset, bool vector_ours = false) { return {false, offset, 0, false, vector_ours}; }

class SerialPortTest : public ::testing::Test {
 protected:
  // The transmit interrupt as the chip has it: on while the driver has bytes to hand over.
  bool TransmitInterruptOn() { return (rig.pc.uarts[0].In(kCom1 + Uart8250::kInterruptEnable) & 0x02) != 0; }
  const std::vector<platform::RecordingLine::Sent>& Sent() const { return rig.scripted_line.sent(); }

  // Declared first because members are initialised in order and the two references below are bound
  // through it.
  std::unique_ptr<LinkRig> rig_owner = std::make_unique<LinkRig>(FarEnd::kScripted);
  LinkRig& rig = *rig_owner;
  SerialPort& serial = rig.serial;
};

TEST(SerialOpenAndClose, ProgramTheUartAndTheInterruptControllerInOrder) {
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, /*open=*/false);
  PortSpy spy(*rig);
  const uint8_t mask_before = rig->pc.pic.mask();
  ASSERT_NE(mask_before & kPicMaskBitCom1, 0) << "the BIOS leaves COM1's line masked";

  rig->serial.SerialOpen(PortSpy::kBase, kCom1Irq);
  // The order matters as much as the values. Offsets 0 and 1 reach the divisor only between the
  // two writes to register 3: 0x80 turns the latch on, and 0x07 sets the format and turns it off
  // again. The divisor 12 comes from 115200 / 9600. The vector changes only after the reads, and
  // interrupts are enabled in the chip last.
  const std::vector<PortSpy::Access> open = {
      Wrote(1, 0x00, false, false),  // IER: all off
      Wrote(3, 0x80, false, false),  // divisor latch on
      Wrote(0, 0x0C, false, false),  // divisor 12: 9600 baud
      Wrote(1, 0x00, false, false),
      Wrote(3, 0x07, false, false),  // 8 data bits, 2 stop bits, no parity
      Read(0), Read(1), Read(2), Read(3), Read(4), Read(5), Read(6),
      Wrote(4, 0x0B, false, true),   // DTR, RTS, OUT2 once the handler is in place
      Wrote(1, 0x01, true, true),    // receive interrupt, after the line is unmasked
  };
  EXPECT_EQ(spy.accesses, open);
  EXPECT_EQ(rig->pc.pic.mask(), mask_before & ~kPicMaskBitCom1) << "only COM1's mask bit changes";
  EXPECT_EQ(rig->pc.uarts[0].settings(), (platform::LineSettings{9600, 8, 2, platform::Parity::kNone}));
  EXPECT_EQ(rig->scripted_line.settings(), rig->pc.uarts[0].settings());

  spy.accesses.clear();
  rig->serial.SerialClose();
  // 0x0B becomes 0x03: only OUT2 drops, while DTR and RTS stay up. The driver's handler is still
  // installed at both writes.
  const std::vector<PortSpy::Access> close = {
      Wrote(4, 0x03, false, true),  // OUT2 off, after the line is masked
      Wrote(1, 0x00, false, true),
  };
  EXPECT_EQ(spy.accesses, close);
  EXPECT_EQ(rig->pc.pic.mask(), mask_before);
}

TEST_F(SerialPortTest, SendByteStartsTransmissionAgainAfterTheQueueRanEmpty) {
  const Nanos first = rig.Now();
  serial.SendByte(0x41);
  rig.RunFor(10 * platform::kMillisecond);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0], (platform::RecordingLine::Sent{0x41, first + kChar}));
  EXPECT_FALSE(TransmitInterruptOn()) << "the handler switches it off when the queue is empty";

  // The transmitter is idle and its interrupt off by now, so this byte leaves only if SendByte
  // turns the interrupt on again.
  const Nanos second = rig.Now();
  serial.SendByte(0x42);
  rig.RunFor(10 * platform::kMillisecond);
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[1], (platform::RecordingLine::Sent{0x42, second + kChar}));
}

TEST_F(SerialPortTest, ABlockFrameFitsTheQueueAndLeavesAtLineRate) {
  const std::vector<uint8_t> frame = Pattern(kMemoryFrameHeader + kLargestTransferBlock + 1);
  ASSERT_EQ(frame.size(), 519u);
  const Nanos start = rig.Now();
  serial.SendFrame(frame.data(), static_cast<uint16_t>(frame.size()));
  // The clock moves only in a wait, so an unchanged time proves that no byte had to wait for room.
  EXPECT_EQ(rig.Now(), start) << "queued without waiting for room";
  serial.WaitTxDrained();
  EXPECT_EQ(serial.transmit_queue().Count(), 0);
  rig.RunFor(10 * platform::kMillisecond);

  ASSERT_EQ(rig.scripted_line.sent_bytes(), frame);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    // A byte is logged when its last bit is out: byte 0 after one character time, byte 518 after
    // 519.
    ASSERT_EQ(Sent()[i].time, start + static_cast<Nanos>(i + 1) * kChar) << "byte " << i;
  }
}

TEST_F(SerialPortTest, AFullQueueMakesTheSenderWaitAndLosesNothing) {
  const std::vector<uint8_t> bytes = Pattern(1500, 7);
  const Nanos start = rig.Now();
  serial.SendFrame(bytes.data(), static_cast<uint16_t>(bytes.size()));
  serial.WaitTxDrained();
  rig.RunFor(10 * platform::kMillisecond);
  EXPECT_EQ(rig.scripted_line.sent_bytes(), bytes);
  // A gap anywhere would delay every later byte, so checking the last one covers the whole run.
  EXPECT_EQ(Sent().back().time, start + static_cast<Nanos>(bytes.size()) * kChar) << "no gap on the line";
}

TEST_F(SerialPortTest, WordsAndFramesGoOutAsTheirBytes) {
  struct Case {
    const char* what;
    std::function<void(SerialPort&)> send;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"SendWord(0x1234)", [](SerialPort& s) { s.SendWord(0x1234); }, {0x34, 0x12}},
      {"SendWord(0x00FF)", [](SerialPort& s) { s.SendWord(0x00FF); }, {0xFF, 0x00}},
      {"a frame of count 0", [](SerialPort& s) { s.SendFrame(CommandFrame<3>{0, {0x3B, 0x0D, 0x55}}); }, {}},
      {"a frame of count 2 in a larger one",
       [](SerialPort& s) { s.SendFrame(CommandFrame<3>{2, {0x3B, 0x0D, 0x55}}); }, {0x3B, 0x0D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a case would also be compared with the bytes of the cases before it.
    rig.scripted_line.ClearSent();
    c.send(serial);
    serial.WaitTxDrained();
    rig.RunFor(10 * platform::kMillisecond);
    EXPECT_EQ(Describe(rig.scripted_line.sent_bytes()), Describe(c.expected));
  }
}

TEST_F(SerialPortTest, ReceiveByteTakesAWaitingByteAtOnceAndALaterOneWhenItLands) {
  rig.scripted_line.DeliverBytes({0x5A}, rig.Now() + platform::kMillisecond);
  rig.RunFor(5 * platform::kMillisecond);
  const Nanos now = rig.Now();
  const SerialPort::Received waiting = serial.ReceiveByte(3);
  EXPECT_TRUE(waiting.received);
  EXPECT_EQ(waiting.byte, 0x5A);
  EXPECT_EQ(rig.Now(), now) << "no waiting for a byte already there";

  // The byte lands between ticks, so the wait must end on its arrival and not on the next timer
  // tick.
  const Nanos lands = rig.Now() + 30 * platform::kMillisecond;
  rig.scripted_line.DeliverBytes({0xA5}, lands);
  const SerialPort::Received later = serial.ReceiveByte(3);
  EXPECT_TRUE(later.received);
  EXPECT_EQ(later.byte, 0xA5);
  EXPECT_EQ(rig.Now(), lands);
}

TEST_F(SerialPortTest, ReceiveByteTimesOutAtTheNthTickBetweenNMinusOneAndNTickPeriods) {
  struct Case {
    uint16_t ticks;
    Nanos after_tick;  // where in the tick period the wait begins
  };
  // The starting points lie just after and just before a tick, the two extremes. A wait of 1 tick
  // begun 1 microsecond after a tick lasts almost a full period; begun 1 microsecond before the
  // next, it lasts only that microsecond.
  const Case cases[] = {
      {0, kTick / 2},          {1, platform::kMicrosecond}, {1, kTick - platform::kMicrosecond},
      {2, kTick / 2},          {3, platform::kMicrosecond}, {3, kTick - platform::kMicrosecond},
      {3, kTick / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ticks << " ticks, starting " << c.after_tick << " ns after a tick");
    rig.RunToTick();
    rig.RunFor(c.after_tick);
    const uint64_t tick = rig.pc.pit.ticks();
    const Nanos start = rig.Now();
    const SerialPort::Received r = serial.ReceiveByte(c.ticks);
    const Nanos waited = rig.Now() - start;
    EXPECT_FALSE(r.received);
    // Zero ticks is a pure poll: with the queue empty it returns without any time passing.
    if (c.ticks == 0) {
      EXPECT_EQ(waited, 0);
      continue;
    }
    EXPECT_EQ(rig.Now(), Pit8253::TickTime(tick + c.ticks)) << "ends at the Nth tick";
    EXPECT_GT(waited, (c.ticks - 1) * kTick);
    EXPECT_LE(waited, c.ticks * kTick);
  }
}

TEST_F(SerialPortTest, TheFiveHundredTwentiethByteReceivedIsDroppedTheFirst519Delivered) {
  const std::vector<uint8_t> bytes = Pattern(520);
  rig.scripted_line.DeliverBytes(bytes, rig.Now() + kChar);
  // The first byte lands after one character time and the 520th after 520, which leaves one to
  // spare.
  rig.RunFor(521 * kChar);
  EXPECT_EQ(serial.receive_queue().Count(), 519);
  for (std::size_t i = 0; i < 519; ++i) {
    const SerialPort::Received r = serial.ReceiveByte(1);
    ASSERT_TRUE(r.received) << i;
    ASSERT_EQ(r.byte, bytes[i]) << i;
  }
  // The newest byte was the one lost; it was neither kept aside nor written over an older one.
  EXPECT_FALSE(serial.ReceiveByte(1).received);
}

TEST_F(SerialPortTest, FlushRxDiscardsWhatArrivedBeforeItOnly) {
  rig.scripted_line.DeliverBytes({1, 2, 3}, rig.Now() + kChar);
  rig.RunFor(5 * kChar);
  serial.FlushRx();
  rig.scripted_line.DeliverBytes({4}, rig.Now() + kChar);
  const SerialPort::Received r = serial.ReceiveByte(2);
  EXPECT_TRUE(r.received);
  EXPECT_EQ(r.byte, 4);
  EXPECT_FALSE(serial.ReceiveByte(1).received);
}

// COM1's UART drives line 4: opened on line 5 its interrupt never comes, and
// the transmit queue never moves. The waits give up instead of hanging.
TEST(SerialPortWrongInterruptLine, SendingAndDrainingGiveUpAndPollingReportsNoAnswer) {
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, /*open=*/false);
  rig->serial.SerialOpen(kCom1, 5);
  rig->clock.set_limit(rig->Now() + 60 * platform::kSecond);
  const Nanos bound = (SerialPort::kTransmitStallTicks + 1) * kTick;

  // More than the 519 bytes a queue holds. The 81 left over must share one stall: if each waited
  // out its own 4 ticks, the bound of 5 tick periods would be far exceeded.
  const std::vector<uint8_t> bytes = Pattern(600);
  Nanos start = rig->Now();
  rig->serial.SendFrame(bytes.data(), static_cast<uint16_t>(bytes.size()));
  EXPECT_LE(rig->Now() - start, bound) << "a full queue that never moves";
  start = rig->Now();
  rig->serial.WaitTxDrained();
  EXPECT_LE(rig->Now() - start, bound);
  // A drain that gives up still leaves the queue empty, so stale bytes do not precede the next
  // command.
  EXPECT_EQ(rig->serial.transmit_queue().Count(), 0);

  // With a bound of 5 tick periods, the limit below comes to 4 * 5 + 2 * 3 = 26 periods.
  start = rig->Now();
  const BoardProtocol::Status status = rig->protocol.PollStatus();
  EXPECT_FALSE(status.answered);
  // Four stalls give up (two drains, the resynchronisation's full queue and its
  // drain) and two reply time-outs run out.
  EXPECT_LE(rig->Now() - start, 4 * bound + 2 * 3 * kTick);
  // Only the interrupt handler passes queued bytes to the chip, so without an interrupt nothing
  // reaches the line.
  EXPECT_TRUE(rig->scripted_line.sent().empty());
}

}  // namespace
}  // namespace board_link
