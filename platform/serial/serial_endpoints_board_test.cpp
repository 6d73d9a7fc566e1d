// The serial endpoints end to end: the quiv-board program on a real
// pseudo-terminal (and on a TCP port) behind COM1 of a PC in wall time, which
// a small driver programs as the board link does. Waits have a generous
// patience; nothing here measures speed.

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/serial/device_line.h"
#include "platform/pc/pc.h"
#include "test_support/serial_test_rig.h"
#include "platform/serial/tcp_line.h"
#include "platform/host/wall_clock.h"
#include "test_support/board_program.h"

namespace platform {
namespace {

using testing::kPatience;
using testing::ReadBytes;

using test_support::BoardProgram;

// COM1 programmed as the board link opens it: 9600 baud 8N2, DTR, RTS and
// OUT2, the received-data interrupt on IRQ 4. Bytes are sent by polling THR
// empty, and received bytes are collected by the interrupt handler.
class Com1Driver {
 public:
  static constexpr uint16_t kBase = 0x3F8;
  static constexpr uint8_t kIrq = 4;

  explicit Com1Driver(Pc& pc) : machine_(pc.machine) {
    machine_.Out(kBase + 1, 0x00);
    machine_.Out(kBase + 3, 0x80);
    machine_.OutWord(kBase, 12);
    machine_.Out(kBase + 3, 0x07);
    for (uint16_t offset = 0; offset < 7; ++offset) machine_.In(static_cast<uint16_t>(kBase + offset));
    machine_.SetVector(Pic8259::kVectorBase + kIrq, Vector{&Com1Driver::Interrupt, this});
    machine_.Out(kBase + 4, 0x0B);
    machine_.Out(Pic8259::kMaskPort, static_cast<uint8_t>(machine_.In(Pic8259::kMaskPort) & ~(1u << kIrq)));
    machine_.Out(kBase + 1, 0x01);
  }

  void Send(const std::vector<uint8_t>& bytes) {
    for (const uint8_t byte : bytes) {
      while ((machine_.In(kBase + 5) & Uart8250::kLsrHoldingEmpty) == 0) machine_.WaitForInterrupt();
      machine_.Out(kBase, byte);
    }
  }

  // Waits, as the processor does, until `count` bytes came or the patience ran out.
  std::vector<uint8_t> Receive(std::size_t count) {
    const Nanos give_up = machine_.Now() + kPatience;
    while (received_.size() < count && machine_.Now() < give_up) machine_.WaitForInterrupt();
    std::vector<uint8_t> bytes = std::move(received_);
    received_.clear();
    return bytes;
  }

 private:
  static void Interrupt(void* self) {
    auto* driver = static_cast<Com1Driver*>(self);
    Machine& machine = driver->machine_;
    machine.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
    while (machine.In(kBase + 2) == Uart8250::kIirReceivedData) {
      driver->received_.push_back(machine.In(kBase));
    }
  }

  Machine& machine_;
  std::vector<uint8_t> received_;
};

const std::vector<uint8_t> kStatusPoll = {0x3B, 0x0D};
// Three bytes written to program memory at 0x1000 with their XOR checksum, then read back.
const std::vector<uint8_t> kWriteThree = {'3', 0x00, 0x10, 0x03, 0x00, 0x0D, 0x01, 0x02, 0x04, 0x07};
const std::vector<uint8_t> kReadThree = {'1', 0x00, 0x10, 0x03, 0x00, 0x0D};

void TalkToTheBoard(Pc& pc) {
  Com1Driver com1(pc);
  com1.Send(kStatusPoll);
  EXPECT_EQ(com1.Receive(1), std::vector<uint8_t>{0x5A});
  com1.Send(kWriteThree);
  EXPECT_EQ(com1.Receive(1), std::vector<uint8_t>{0x06});
  com1.Send(kReadThree);
  EXPECT_EQ(com1.Receive(4), (std::vector<uint8_t>{0x01, 0x02, 0x04, 0x07}));
}

TEST(SerialEndpointsWithTheBoardProgram, ADeviceLineTalksToTheBoardOnItsPseudoTerminal) {
  BoardProgram board(QUIV_BOARD_PROGRAM, {"--status=5A"});
  const std::string path = board.BannerAfter("quiv-board: serving on ");
  ASSERT_FALSE(path.empty());
  WallClock clock;
  DeviceLine line(clock);
  const OpenResult opened = line.Open(path);
  ASSERT_TRUE(opened.ok) << opened.reason;
  PcSettings settings;
  settings.serial_lines[0] = &line;
  auto pc = std::make_unique<Pc>(clock, settings);

  TalkToTheBoard(*pc);
  const termios& mode = line.tty().current();
  EXPECT_EQ(cfgetospeed(&mode), B9600);
  EXPECT_EQ(cfgetispeed(&mode), B9600);
  EXPECT_EQ(mode.c_cflag & (CSIZE | CSTOPB | PARENB), tcflag_t{CS8 | CSTOPB});
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(SerialEndpointsWithTheBoardProgram, ATcpLineTalksToTheBoardOnItsPort) {
  BoardProgram board(QUIV_BOARD_PROGRAM, {"--tcp=0", "--status=5A"});
  const std::string port = board.BannerAfter("quiv-board: listening on 127.0.0.1:");
  ASSERT_FALSE(port.empty());
  WallClock clock;
  TcpLine line(clock);
  const OpenResult opened = line.Open("127.0.0.1", static_cast<uint16_t>(std::stoi(port)));
  ASSERT_TRUE(opened.ok) << opened.reason;
  PcSettings settings;
  settings.serial_lines[0] = &line;
  auto pc = std::make_unique<Pc>(clock, settings);

  TalkToTheBoard(*pc);
}

}  // namespace
}  // namespace platform
