// The console behind the board: the reset a load asks for, what takes the
// console after it, the processor's memory map, and its time.
#include "board/game_console/game_console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_test_support.h"

namespace board {
namespace {

using ::testing::ElementsAre;

class ConsoleTest : public BoardBench {
 protected:
  Console& console() { return board_->console(); }
  std::vector<ConsoleEvent> Events() {
    std::vector<ConsoleEvent> events;
    for (ConsoleEvent event; console().TakeEvent(event);) events.push_back(event);
    return events;
  }
  size_t Resets() {
    size_t resets = 0;
    for (const ConsoleEvent& event : Events()) resets += event.kind == ConsoleEventKind::kReset;
    return resets;
  }
};

TEST_F(ConsoleTest, ASetStatusPressesResetAMomentLaterUnlessItFollowsAPagingFrame) {
  struct Case {
    std::string what;
    std::vector<std::vector<uint8_t>> frames;
    size_t resets;
  };
  const std::vector<Case> cases = {
      {"F1, F3, F4, F6: upload, poll, set status",
       {WriteFrame('3', 0x7000, {0x78}), kStatusPoll, {':', 0x04, 0x0D}}, 1},
      {"a set status on its own", {{':', 0x30, 0x0D}}, 1},
      {"F2: paging on, set status", {{'7', 0x0D}, {':', 0x05, 0x0D}}, 0},
      {"F2: paging off, set status", {{'6', 0x0D}, {':', 0x04, 0x0D}}, 0},
      {"F2, then a load", {{'7', 0x0D}, {':', 0x05, 0x0D}, kStatusPoll, {':', 0x05, 0x0D}}, 1},
      {"F5: video upload only", {WriteFrame('4', 0x0000, {0x01, 0x02})}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_ = std::make_unique<Board>();
    for (const std::vector<uint8_t>& frame : c.frames) Feed(frame);
    TakeAll();
    Wait(Console::kResetDelay - kMillisecond);
    EXPECT_EQ(Resets(), 0u);
    Wait(kMillisecond);
    EXPECT_EQ(Resets(), c.resets);
  }
}

TEST_F(ConsoleTest, WhatTakesTheConsoleAfterAResetFollowsTheStatus) {
  struct Case {
    uint8_t status;
    Occupant occupant;
    uint8_t status_after;
    bool running;
  };
  const std::vector<Case> cases = {
      {0x00, Occupant::kNothing, 0x00, false},  {0x10, Occupant::kNothing, 0x10, false},
      {0x0B, Occupant::kNothing, 0x0B, false},  {0x04, Occupant::kMonitor, 0x04, false},
      {0x34, Occupant::kMonitor, 0x04, false},  {0x15, Occupant::kMonitor, 0x05, false},
      {0x20, Occupant::kProgram, 0x20, true},   {0x31, Occupant::kProgram, 0x31, true},
      {0x40, Occupant::kGraphicsEditor, 0x40, false}, {0x64, Occupant::kGraphicsEditor, 0x64, false},
      {0x80, Occupant::kSoundTool, 0x80, false}, {0xC4, Occupant::kSoundTool, 0xC4, false},
  };
  LoadProgram(0x8000, {0x4C, 0x00, 0x80});  // JMP 0x8000
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    ResetWithStatus(c.status);
    EXPECT_EQ(console().occupant(), c.occupant);
    EXPECT_EQ(board_->status(), c.status_after);
    EXPECT_EQ(console().running(), c.running);
  }
}

TEST_F(ConsoleTest, TheResetStartsTheProgramFromItsVectorAndSaysSo) {
  LoadProgram(0x9000, {0xEA, 0x02});  // NOP, then an undocumented opcode
  ResetWithStatus(0x30);
  Wait(kMillisecond);
  const std::vector<ConsoleEvent> events = Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, ConsoleEventKind::kReset);
  EXPECT_EQ(events[0].occupant, Occupant::kProgram);
  EXPECT_EQ(events[1].kind, ConsoleEventKind::kProgramRunning);
  EXPECT_EQ(events[1].address, 0x9000);
  EXPECT_EQ(events[2].kind, ConsoleEventKind::kUndocumentedOpcode);
  EXPECT_EQ(events[2].address, 0x9001);
  EXPECT_EQ(events[2].opcode, 0x02);
  // Without the monitor the status is the PC's: nothing changes it.
  EXPECT_EQ(board_->status(), 0x30);
  EXPECT_FALSE(console().running());
}

TEST_F(ConsoleTest, WithoutTheMonitorABrkGoesThroughTheProgramsOwnVector) {
  LoadProgram(0x8000, {0x00, 0x00});
  std::span<uint8_t, kMemorySize> program = board_->program_memory();
  program[0x0100] = 0xE8;  // 0x8100: INX; JMP 0x8100
  program[0x0101] = 0x4C;
  program[0x0102] = 0x00;
  program[0x0103] = 0x81;
  program[0x7FFE] = 0x00;
  program[0x7FFF] = 0x81;
  ResetWithStatus(0x20);
  Wait(kMillisecond);
  EXPECT_TRUE(console().running());
  EXPECT_THAT(console().cpu().registers().pc, ::testing::AnyOf(0x8100, 0x8101));
  EXPECT_EQ(console().cpu().registers().s, 0xFA);  // the BRK's three bytes
}

// A program that stores what it sees, run to its spin: JMP * at the end.
TEST_F(ConsoleTest, TheProcessorSeesRamMirrorsAndTheBankThePagingChooses) {
  std::span<uint8_t, kMemorySize> program = board_->program_memory();
  program[0x0010] = 0x11;  // bank 0's 0x8010
  program[0x8010] = 0x22;  // bank 1's 0x8010
  const std::vector<uint8_t> code = {
      0xA9, 0x5A,        // LDA #$5A
      0x8D, 0x42, 0x08,  // STA $0842: the RAM at 0x0042
      0xAD, 0x42, 0x00,  // LDA $0042
      0x8D, 0x00, 0x90,  // STA $9000: program memory
      0xAD, 0x10, 0x80,  // LDA $8010
      0x85, 0x20,        // STA $20
      0xAD, 0x00, 0x50,  // LDA $5000: nothing there
      0x85, 0x21,        // STA $21
      0x4C, 0x15, 0xC0,  // JMP *
  };
  struct Case {
    std::string what;
    bool paging;
    uint32_t bank_base;
    uint8_t seen_at_8010;
  };
  for (const Case& c : std::vector<Case>{{"paging off: bank 0", false, 0x0000, 0x11},
                                         {"paging on: bank 1", true, 0x8000, 0x22}}) {
    SCOPED_TRACE(c.what);
    board_->program_memory()[0x8000 + 0x7FFC] = 0x00;
    board_->program_memory()[0x8000 + 0x7FFD] = 0xC0;
    for (size_t i = 0; i < code.size(); ++i) program[c.bank_base + 0x4000 + i] = code[i];
    LoadProgram(0xC000, code);
    Feed({static_cast<uint8_t>(c.paging ? '7' : '6'), 0x0D});
    ResetWithStatus(0x20);
    Wait(kMillisecond);
    EXPECT_EQ(console().Peek(0x0042), 0x5A);
    EXPECT_EQ(console().Peek(0x1842), 0x5A);
    EXPECT_EQ(program[c.bank_base + 0x1000], 0x5A);
    EXPECT_EQ(console().Peek(0x0020), c.seen_at_8010);
    EXPECT_EQ(console().Peek(0x0021), 0x00);
    EXPECT_EQ(console().cpu().registers().pc, 0xC015);
  }
}

TEST_F(ConsoleTest, TheProcessorKeepsTheConsolesTimeExactlyAcrossSpinsAndIdleSpells) {
  // INC $10; INC $10 ... 5 cycles each; then JMP * (3 cycles a round).
  std::vector<uint8_t> code;
  for (int i = 0; i < 100; ++i) code.insert(code.end(), {0xE6, 0x10});
  code.insert(code.end(), {0x4C, 0xC8, 0x80});  // JMP $80C8
  LoadProgram(0x8000, code);
  now_ = 0;
  board_->set_status(0x20);
  board_->PressReset(0);
  // 111,747 ns are 200 cycles: 7 of the reset, then INCs until one ends at or past 200.
  Wait(111'747);
  EXPECT_EQ(console().Peek(0x10), 39);
  // An hour on, the program has spun since cycle 507 in whole JMP rounds,
  // the last one ending at or just past the hour's cycle.
  Wait(3600'000'000'000 - now_);
  EXPECT_EQ(console().Peek(0x10), 100);
  EXPECT_EQ(console().cpu().registers().pc, 0x80C8);
  const uint64_t hour = 3600ULL * kCpuHz;
  const uint64_t cycles = console().cpu().cycles();
  EXPECT_GE(cycles, hour);
  EXPECT_LT(cycles, hour + 3);
  EXPECT_EQ((cycles - 507) % 3, 0u);
}

}  // namespace
}  // namespace board
