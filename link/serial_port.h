// The interrupt-driven serial driver: one 8250-compatible UART at 9600 baud,
// 8 data bits, no parity, 2 stop bits, no flow control. The program puts bytes
// into the transmit queue and takes them from the receive queue; the UART's
// interrupt handler moves them between the queues and the chip.
#pragma once

#include <cstdint>

#include "console/tick_timer.h"
#include "link/ring_queue.h"
#include "platform/pc/pc.h"

namespace board_link {

// A 16-bit count followed by that many bytes; the count itself is never sent.
template <uint16_t Capacity>
struct CommandFrame {
  uint16_t count;
  uint8_t bytes[Capacity];
};

// The 8250's registers, as offsets from the port's base, as the datasheet gives them.
enum class UartRegister : uint16_t {
  kData = 0,             // read RBR, write THR; with the divisor latch on, its low byte
  kInterruptEnable = 1,  // IER; with the divisor latch on, the divisor's high byte
  kInterruptId = 2,      // IIR
  kLineControl = 3,      // LCR
  kModemControl = 4,     // MCR
  kLineStatus = 5,       // LSR
  kModemStatus = 6,      // MSR
};

class SerialPort {
 public:
  // The transmit queue may stand still this long before a wait gives up on it:
  // a UART whose interrupt never comes (a wrong interrupt line on the command
  // line) would otherwise hang the program in its first exchange.
  static constexpr uint16_t kTransmitStallTicks = 4;

  SerialPort(platform::Pc& pc, console::TickTimer& ticks);

  void SerialOpen(uint16_t base_port, uint16_t irq_line);
  void SerialClose();

  // Queues one byte, waiting while the queue is full, and re-arms the transmit interrupt.
  void SendByte(uint8_t byte);
  // Low byte first.
  void SendWord(uint16_t word);
  void SendFrame(const uint8_t* bytes, uint16_t count);
  template <uint16_t Capacity>
  void SendFrame(const CommandFrame<Capacity>& frame) {
    SendFrame(frame.bytes, frame.count);
  }
  // Returns once the handler has handed the last queued byte to the UART.
  void WaitTxDrained();
  void FlushRx();
  struct Received {
    bool received;
    uint8_t byte;
  };
  // The next received byte, waiting at most `ticks` timer ticks for it.
  Received ReceiveByte(uint16_t ticks);

  const RingQueue& transmit_queue() const { return transmit_queue_; }
  const RingQueue& receive_queue() const { return receive_queue_; }

 private:
  static void SerialInterrupt(void* self);
  // Waits once for the transmit side to move; false when it has stood still too long.
  bool WaitForTransmitProgress(uint16_t& last_count);
  uint16_t Port(UartRegister reg) const { return static_cast<uint16_t>(base_port_ + static_cast<uint16_t>(reg)); }

  platform::Pc& pc_;
  console::TickTimer& ticks_;

  uint16_t base_port_ = 0;
  uint8_t interrupt_vector_ = 0;
  platform::Vector previous_vector_{};
  uint8_t interrupt_mask_bit_ = 0;
  uint8_t inverted_mask_bit_ = 0xFF;
  RingQueue transmit_queue_;
  RingQueue receive_queue_;
};

}  // namespace board_link
