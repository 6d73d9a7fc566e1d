// The 8250/16450 UART of a PC serial port, without FIFO.
//
//   base+0  read RBR  receiver buffer         write THR  transmitter holding
//           (DLAB=1)  DLL  divisor latch, low byte
//   base+1  IER  interrupt enable: 0 received data, 1 THR empty, 2 line status, 3 modem status
//           (DLAB=1)  DLM  divisor latch, high byte
//   base+2  read IIR  interrupt identification (bits 6-7 read 0: no FIFO)
//           write FCR of later parts: ignored
//   base+3  LCR  line control: 0-1 word length - 5, 2 two stop bits, 3 parity on,
//                4 even parity, 5 stick parity, 6 break, 7 DLAB
//   base+4  MCR  modem control: 0 DTR, 1 RTS, 2 OUT1, 3 OUT2, 4 LOOP
//   base+5  LSR  line status: 0 data ready, 1 overrun, 5 THR empty, 6 transmitter empty
//   base+6  MSR  modem status: 0 delta CTS, 1 delta DSR, 3 delta DCD, 4 CTS, 5 DSR, 7 DCD
//   base+7  SCR  scratch
//
// IIR reports the highest pending cause: line status 0x06 > received data 0x04
// > THR empty 0x02 > modem status 0x00; 0x01 when none is pending. The
// interrupt line to the 8259 is "a cause pending" gated by OUT2, as PC
// hardware wires it.
//
// Timing: the baud rate is 115200 / divisor. A byte written to THR moves to the
// shift register as soon as that is empty, and reaches the line one character
// time later. A byte from the line lands in RBR when it has fully arrived, but
// never sooner than one character time after the byte before it; bytes the
// line lost ahead of it (a far end faster than the line) set overrun. A line that
// takes bytes ahead is given each byte when it is written to THR, with the
// time it will have left; any other line when it has left.
//
// Not modelled: loopback (MCR bit 4 is stored, bytes still go to the line),
// break (LCR bit 6), parity, framing and break errors (LSR bits 2-4 read 0),
// 1.5 stop bits (5-bit words with LCR bit 2 are given to the line as 2 stop
// bits), the RI and TERI bits, and two UARTs sharing one interrupt line (on PC
// hardware only one of them may have OUT2 on). The modem lines are a cable's:
// with a line connected MSR reads CTS, DSR and DCD on, without one off;
// connecting or disconnecting a line sets the delta bits. With no divisor
// latched (divisor 0) the chip's clock stands still: nothing is sent or taken.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hardware/machine.h"
#include "platform/hardware/pic8259.h"
#include "platform/hardware/serial_line.h"

namespace platform {

// Where PC hardware puts COM1-COM4 and which 8259 line each one drives.
struct ComPortWiring {
  uint16_t base;
  int irq_line;
};
inline constexpr std::array<ComPortWiring, 4> kComPorts{{
    {0x3F8, 4},
    {0x2F8, 3},
    {0x3E8, 4},
    {0x2E8, 3},
}};

class Uart8250 final : public PortDevice, private ArrivalListener {
 public:
  static constexpr uint32_t kBaudClock = 115'200;  // 1.8432 MHz / 16
  // How far ahead of the wall clock the PC may run its transmitter: in wall
  // time a byte's leaving may be handled this early, so that the driver's next
  // bytes enter the transmitter and reach a line that takes bytes ahead in one
  // piece, rather than one wake-up of the PC for each. Every byte's time on
  // the line stays exact, and the program's ticks still come first: the
  // machine never runs past one of them, so a little more than a tick means
  // one wake-up and one write for each tick of a long run.
  static constexpr Nanos kTransmitLead = 60 * kMillisecond;
  static constexpr uint16_t kPortCount = 8;

  // Register offsets from the base port.
  static constexpr uint16_t kData = 0;  // RBR, THR; DLL with DLAB
  static constexpr uint16_t kInterruptEnable = 1;  // IER; DLM with DLAB
  static constexpr uint16_t kInterruptId = 2;
  static constexpr uint16_t kLineControl = 3;
  static constexpr uint16_t kModemControl = 4;
  static constexpr uint16_t kLineStatus = 5;
  static constexpr uint16_t kModemStatus = 6;
  static constexpr uint16_t kScratch = 7;

  static constexpr uint8_t kIerReceivedData = 0x01;
  static constexpr uint8_t kIerTransmitterEmpty = 0x02;
  static constexpr uint8_t kIerLineStatus = 0x04;
  static constexpr uint8_t kIerModemStatus = 0x08;

  static constexpr uint8_t kIirModemStatus = 0x00;
  static constexpr uint8_t kIirNone = 0x01;
  static constexpr uint8_t kIirTransmitterEmpty = 0x02;
  static constexpr uint8_t kIirReceivedData = 0x04;
  static constexpr uint8_t kIirLineStatus = 0x06;

  static constexpr uint8_t kLcrTwoStopBits = 0x04;
  static constexpr uint8_t kLcrParityOn = 0x08;
  static constexpr uint8_t kLcrEvenParity = 0x10;
  static constexpr uint8_t kLcrStickParity = 0x20;
  static constexpr uint8_t kLcrDivisorLatch = 0x80;

  static constexpr uint8_t kMcrDtr = 0x01;
  static constexpr uint8_t kMcrRts = 0x02;
  static constexpr uint8_t kMcrOut1 = 0x04;
  static constexpr uint8_t kMcrOut2 = 0x08;
  static constexpr uint8_t kMcrLoop = 0x10;

  static constexpr uint8_t kLsrDataReady = 0x01;
  static constexpr uint8_t kLsrOverrun = 0x02;
  static constexpr uint8_t kLsrHoldingEmpty = 0x20;  // THRE
  static constexpr uint8_t kLsrTransmitterEmpty = 0x40;  // TEMT

  static constexpr uint8_t kMsrDeltaCts = 0x01;
  static constexpr uint8_t kMsrDeltaDsr = 0x02;
  static constexpr uint8_t kMsrDeltaDcd = 0x08;
  static constexpr uint8_t kMsrCts = 0x10;
  static constexpr uint8_t kMsrDsr = 0x20;
  static constexpr uint8_t kMsrDcd = 0x80;

  // `line` is the far end of a cable plugged in before power-on (or none).
  Uart8250(Machine& machine, Pic8259& pic, uint16_t base, int irq_line,
           SerialLine* line = nullptr);
  Uart8250(Machine& machine, Pic8259& pic, ComPortWiring wiring, SerialLine* line = nullptr)
      : Uart8250(machine, pic, wiring.base, wiring.irq_line, line) {}
  Uart8250(const Uart8250&) = delete;
  Uart8250& operator=(const Uart8250&) = delete;

  // Plugs a cable in while running: `line` is its far end; the modem lines
  // change. Null unplugs it: bytes sent are then lost and nothing arrives.
  void Connect(SerialLine* line);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  uint16_t base() const { return base_; }
  int irq_line() const { return irq_line_; }
  // The frame and rate as programmed, as the line was last told.
  const LineSettings& settings() const { return settings_; }
  // The chip's interrupt output after the OUT2 gate: what the 8259 sees.
  bool interrupt_output() const { return irq_output_; }

 private:
  static void OnShiftedOut(void* self);
  static void OnArrival(void* self);
  void ArrivalsChanged() override;

  uint8_t InterruptId() const;
  bool Cause(uint8_t cause) const { return (causes_ & cause) != 0; }
  void SetCause(uint8_t cause, bool up) {
    causes_ = static_cast<uint8_t>(up ? causes_ | cause : causes_ & ~cause);
  }
  // Only this chip's own changes reach the 8259, so that a quiet UART on a
  // shared line never pulls it down under a busy one.
  [[gnu::always_inline]] void UpdateInterruptOutput() {
    const bool output = (causes_ & ier_) != 0 && (mcr_ & kMcrOut2);
    if (output == irq_output_) return;
    irq_output_ = output;
    pic_.SetLine(irq_line_, output);
  }
  void UpdateSettings();
  void UseSettings(const LineSettings& settings);
  void WriteHoldingRegister(uint8_t value);
  void WriteInterruptEnable(uint8_t value);
  void StartShiftingIfIdle(Nanos start);
  void ScheduleArrival();
  void SetModemLines(uint8_t lines);

  Machine& machine_;
  Pic8259& pic_;
  const uint16_t base_;
  const int irq_line_;
  SerialLine* line_ = nullptr;
  Event shifted_out_event_;
  Event arrival_event_;

  uint16_t divisor_ = 0;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t msr_ = 0;
  uint8_t scratch_ = 0;
  uint8_t rbr_ = 0;
  // The interrupt causes that are up, each on the bit of IER that enables it:
  // received data (data ready), THR empty, line status (overrun), modem
  // status (a delta latched in MSR). IIR and the interrupt output are a look
  // at `causes_ & ier_`.
  uint8_t causes_ = 0;
  uint8_t thr_ = 0;
  bool thr_full_ = false;
  // The byte in THR has been given to a line that takes bytes ahead.
  bool thr_sent_ahead_ = false;
  // THR empty as a cause is raised when THR empties or when IER bit 1 is
  // switched on while it is empty, and cleared by reading it from IIR or by a
  // write to THR.
  uint8_t shift_register_ = 0;
  bool shifting_ = false;
  // The earliest moment the next byte may land in RBR.
  Nanos next_landing_ = 0;
  LineSettings settings_;
  // Worked out from settings_ whenever they change: every byte needs them,
  // and the character time is a division.
  Nanos character_time_ = kNever;
  uint8_t data_mask_ = 0;
  bool irq_output_ = false;
};

}  // namespace platform
