#include "link/serial_port.h"

namespace board_link {
namespace {

constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;

constexpr uint8_t kInterruptsOff = 0x00;
constexpr uint8_t kReceiveInterrupt = 0x01;
constexpr uint8_t kReceiveAndTransmitInterrupts = 0x03;
constexpr uint8_t kDivisorLatchOn = 0x80;
constexpr uint16_t kDivisor9600 = 0x000C;
constexpr uint8_t kEightDataTwoStopNoParity = 0x07;
constexpr uint8_t kDtrRtsOut2 = 0x0B;
constexpr uint8_t kDtrRts = 0x03;

// RBR, IER, IIR, LCR, MCR, LSR, MSR: base + 0 to base + 6.
constexpr UartRegister kRegistersInOrder[] = {
    UartRegister::kData,         UartRegister::kInterruptEnable, UartRegister::kInterruptId,
    UartRegister::kLineControl,  UartRegister::kModemControl,    UartRegister::kLineStatus,
    UartRegister::kModemStatus,
};

constexpr uint8_t kNoInterruptPending = 0x01;
constexpr uint8_t kReceivedDataAvailable = 0x04;
constexpr uint8_t kTransmitHoldingEmpty = 0x20;

}  // namespace

SerialPort::SerialPort(platform::Pc& pc, console::TickTimer& ticks)
    : pc_(pc), ticks_(ticks), transmit_queue_(pc.machine), receive_queue_(pc.machine) {}

void SerialPort::SerialOpen(uint16_t base_port, uint16_t irq_line) {
  const auto irq = static_cast<uint8_t>(irq_line);
  base_port_ = base_port;
  interrupt_vector_ = static_cast<uint8_t>(irq + 8);
  interrupt_mask_bit_ = static_cast<uint8_t>(1u << irq);
  inverted_mask_bit_ = static_cast<uint8_t>(~interrupt_mask_bit_);

  platform::Machine& m = pc_.machine;
  m.Out(Port(UartRegister::kInterruptEnable), kInterruptsOff);
  m.Out(Port(UartRegister::kLineControl), kDivisorLatchOn);
  // One word to the base: the divisor's low byte, then its high byte at base + 1.
  m.OutWord(Port(UartRegister::kData), kDivisor9600);
  m.Out(Port(UartRegister::kLineControl), kEightDataTwoStopNoParity);
  // Reading every register once clears a pending receive, line status or modem status condition.
  for (UartRegister reg : kRegistersInOrder) m.In(Port(reg));

  m.DisableInterrupts();
  previous_vector_ = m.GetVector(interrupt_vector_);
  m.SetVector(interrupt_vector_, platform::Vector{&SerialPort::SerialInterrupt, this});
  m.EnableInterrupts();

  m.Out(Port(UartRegister::kModemControl), kDtrRtsOut2);
  m.Out(kPicMaskPort, static_cast<uint8_t>(m.In(kPicMaskPort) & inverted_mask_bit_));
  m.Out(Port(UartRegister::kInterruptEnable), kReceiveInterrupt);
}

void SerialPort::SerialClose() {
  platform::Machine& m = pc_.machine;
  m.Out(kPicMaskPort, static_cast<uint8_t>(m.In(kPicMaskPort) | interrupt_mask_bit_));
  m.Out(Port(UartRegister::kModemControl), kDtrRts);
  m.Out(Port(UartRegister::kInterruptEnable), kInterruptsOff);
  // The vector goes back to what it was, so nothing points at the driver after it is gone.
  m.DisableInterrupts();
  m.SetVector(interrupt_vector_, previous_vector_);
  m.EnableInterrupts();
}

void SerialPort::SerialInterrupt(void* self) {
  auto* port = static_cast<SerialPort*>(self);
  platform::Machine& m = port->pc_.machine;
  m.Out(kPicCommandPort, kEndOfInterrupt);
  for (;;) {
    const uint8_t cause = m.In(port->Port(UartRegister::kInterruptId)) & 0x07;
    if (cause & kNoInterruptPending) return;
    if (cause == kReceivedDataAvailable) {
      // A full receive queue drops the byte.
      port->receive_queue_.Put(m.In(port->Port(UartRegister::kData)));
      continue;
    }
    if (!(m.In(port->Port(UartRegister::kLineStatus)) & kTransmitHoldingEmpty)) continue;
    const RingQueue::Taken next = port->transmit_queue_.Get();
    if (!next.ok) {
      m.Out(port->Port(UartRegister::kInterruptEnable), kReceiveInterrupt);
    } else {
      m.Out(port->Port(UartRegister::kData), next.byte);
    }
  }
}

bool SerialPort::WaitForTransmitProgress(uint16_t& last_count) {
  const uint16_t count = transmit_queue_.Count();
  if (count != last_count) {
    last_count = count;
    ticks_.TimeoutTicks = kTransmitStallTicks;
  } else if (ticks_.TimeoutTicks == 0) {
    return false;
  }
  pc_.machine.WaitForInterrupt();
  return true;
}

void SerialPort::SendByte(uint8_t byte) {
  uint16_t last_count = 0xFFFF;
  while (!transmit_queue_.Put(byte)) {
    if (!WaitForTransmitProgress(last_count)) {
      // The UART has stopped taking bytes: what waits is lost, and so is this byte.
      transmit_queue_.Flush();
      return;
    }
  }
  // Re-armed after every byte: enabling the transmit interrupt while the holding
  // register is empty raises it again. Two writes with a short pause between.
  pc_.machine.Out(Port(UartRegister::kInterruptEnable), kReceiveAndTransmitInterrupts);
  pc_.machine.Out(Port(UartRegister::kInterruptEnable), kReceiveAndTransmitInterrupts);
}

void SerialPort::SendWord(uint16_t word) {
  SendByte(static_cast<uint8_t>(word));
  SendByte(static_cast<uint8_t>(word >> 8));
}

void SerialPort::SendFrame(const uint8_t* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) SendByte(bytes[i]);
}

void SerialPort::WaitTxDrained() {
  uint16_t last_count = 0xFFFF;
  while (transmit_queue_.Count() != 0) {
    if (!WaitForTransmitProgress(last_count)) {
      transmit_queue_.Flush();
      return;
    }
  }
}

void SerialPort::FlushRx() { receive_queue_.Flush(); }

SerialPort::Received SerialPort::ReceiveByte(uint16_t ticks) {
  ticks_.TimeoutTicks = ticks;
  for (;;) {
    const RingQueue::Taken taken = receive_queue_.Get();
    if (taken.ok) return {true, taken.byte};
    if (ticks_.TimeoutTicks == 0) return {false, 0};
    pc_.machine.WaitForInterrupt();
  }
}

}  // namespace board_link
