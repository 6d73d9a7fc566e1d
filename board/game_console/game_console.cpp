/*
 * Runs the console's processor and video chip along the board's clock. RunUntil goes from one
 * event to the next, lets Advance run the processor up to it, then carries out a due reset or
 * service. Time comes in nanoseconds while the processor counts cycles, and that count stands
 * still while no program runs, so SyncClock must bring it up to date before a reset or a service
 * acts. The registers and mapped memory are shared with the service, which starts, stops and
 * inspects the program through Go, Step, Peek and Poke.
 */
#include "board/game_console/game_console.h"

#include <algorithm>

namespace board {
namespace {

constexpr uint16_t kRamSize = 0x800;
constexpr uint8_t kFirstIoPage = 0x20;       // the video chip's registers
constexpr uint8_t kFirstSilentPage = 0x40;   // nothing answers up to the bank
constexpr uint8_t kFirstBankPage = 0x80;
constexpr uint32_t kBankSize = 0x8000;
constexpr uint16_t kSpriteDmaPort = 0x4014;
constexpr uint16_t kSpriteDataPort = 0x2004;
constexpr uint64_t kSpriteDmaCycles = 513;

constexpr Nanos kSecondNanos = 1'000'000'000;

// Processor cycles from time 0 to `time`, without overflow for any time.
uint64_t CyclesAt(Nanos time) {
  // A negative time would turn into a huge unsigned number of cycles.
  if (time <= 0) return 0;
  const auto t = static_cast<uint64_t>(time);
  // Whole seconds and the rest are converted apart, so the product with kCpuHz stays small; the
  // result is rounded down.
  return t / kSecondNanos * kCpuHz + t % kSecondNanos * kCpuHz / kSecondNanos;
}

Nanos TimeOfCycle(uint64_t cycles) {
  return static_cast<Nanos>(cycles / kCpuHz * kSecondNanos + cycles % kCpuHz * kSecondNanos / kCpuHz);
}

// Whether [address, address + length) in a 64 KB space that wraps meets the area.
bool Overlaps(uint16_t address, uint32_t length, const MailboxArea& area) {
  // Both distances are taken modulo 64 KB. For an area at 0x7FE0, a write of 16 bytes at 0x7FD8
  // has it 8 bytes in and meets it; a write of 1 byte at 0x7FF0 lies 16 bytes into the area and
  // meets it too.
  const uint32_t into_write = static_cast<uint16_t>(area.address - address);
  const uint32_t into_area = static_cast<uint16_t>(address - area.address);
  return length > 0 && (into_write < length || into_area < area.length);
}

}  // namespace

Console::Console(std::span<uint8_t, kMemorySize> program_memory, std::span<uint8_t, kMemorySize> video_memory,
                 uint8_t& status)
    : program_(program_memory),
      video_(video_memory),
      status_(status),
      video_chip_(video_memory) {
  for (unsigned page = 0; page < kFirstIoPage; ++page) {
    // The RAM repeats every 0x800 bytes: page 8 maps to offset 0 again, so 0x0810 is the same byte
    // as 0x0010.
    uint8_t* ram = &ram_[page * 256 % kRamSize];
    cpu_.MapPage(static_cast<uint8_t>(page), ram, ram);
  }
  // Pages 0x20 to 0x7F stay unmapped; accesses there come to Read and Write below.
  cpu_.set_io(this);
  SetPaging(false);
}

void Console::SetPaging(bool on) {
  // The upper half of the address space shows one 32 KB bank: with paging off, 0xC010 is program
  // memory's 0x4010, with paging on 0xC010.
  uint8_t* bank = &program_[on ? kBankSize : 0];
  for (unsigned page = kFirstBankPage; page < 256; ++page) {
    uint8_t* storage = bank + (page - kFirstBankPage) * 256;
    cpu_.MapPage(static_cast<uint8_t>(page), storage, storage);
  }
}

void Console::RunUntil(Nanos now) {
  for (;;) {
    const Nanos next = std::min(now, NextEvent());
    Advance(next);
    // The reset goes first: it drops a service due at the same moment.
    if (reset_at_ <= next) {
      reset_at_ = kNever;
      Reset(next);
    }
    if (service_at_ <= next) {
      // Cleared before the call, because Serve takes the minimum with this value and an old time
      // would keep the loop on the same event.
      service_at_ = kNever;
      Serve(next);
    }
    if (next >= now) return;
  }
}

// A press in the past is moved to the time already reached, since what has run cannot be undone.
void Console::PressReset(Nanos at) { reset_at_ = std::max(at, time_); }

void Console::PcWrote(MemorySpace space, uint16_t address, uint32_t length, Nanos now) {
  const ConsoleService* serving = service();
  if (serving == nullptr) return;
  const MailboxArea area = serving->mailbox();
  if (area.space != space || !Overlaps(address, length, area)) return;
  // The earlier time wins, so further writes to the block do not put off a look that is already
  // due.
  service_at_ = std::min(service_at_, now + kServiceDelay);
}

bool Console::TakeEvent(ConsoleEvent& event) {
  if (event_count_ == 0) return false;
  event = events_[event_head_];
  event_head_ = (event_head_ + 1) % events_.size();
  --event_count_;
  return true;
}

void Console::Log(ConsoleEvent event) {
  // When the ring is full the oldest event gives way to the new one.
  if (event_count_ == events_.size()) {
    event_head_ = (event_head_ + 1) % events_.size();
    --event_count_;
  }
  events_[(event_head_ + event_count_) % events_.size()] = event;
  ++event_count_;
}

// The reset line reaches the processor whatever takes the console after it.
void Console::Reset(Nanos now) {
  SyncClock();
  occupant_ = OccupantAfterReset(status_);
  running_ = false;
  // A block written before the reset is not served to whoever takes the console after it.
  service_at_ = kNever;
  cpu_.set_trap_break(occupant_ == Occupant::kMonitor);
  video_chip_.CatchUp(cpu_.cycles());
  video_chip_.Reset();
  cpu_.Reset();
  Log({.kind = ConsoleEventKind::kReset,
       .occupant = occupant_,
       .address = cpu_.registers().pc,
       .status = status_,
       .at = now});
  // Under the monitor the program stays held here until a Go or a Step.
  if (occupant_ == Occupant::kProgram) {
    running_ = true;
    Log({.kind = ConsoleEventKind::kProgramRunning, .address = cpu_.registers().pc, .at = now});
  }
  if (ConsoleService* starting = service()) starting->Start(now);
}

void Console::Serve(Nanos now) {
  ConsoleService* serving = service();
  if (serving == nullptr) return;
  // A Go may start the program now. With an old cycle count, Advance would then run it through all
  // the time it was stopped.
  SyncClock();
  serving->Serve(now);
  service_at_ = std::min(service_at_, serving->NextLook());
}

void Console::Advance(Nanos until) {
  if (until <= time_) return;
  time_ = until;
  // A processor that does not run keeps no time: SyncClock() sets it when
  // something happens.
  if (!running_) return;
  const uint64_t limit = CyclesAt(until);
  while (running_ && cpu_.cycles() < limit) {
    // A frame at a time: where a vertical blank begins, its NMI may be due.
    const uint64_t slice_end = std::min(limit, VideoChip::NextVblankStart(cpu_.cycles() + 1));
    const CpuStop stop = cpu_.Run(slice_end);
    if (stop == CpuStop::kSpinning && !cpu_.interrupt_waiting()) {
      // Nothing changes until an interrupt, and none is due before the slice's end.
      const uint64_t period = cpu_.spin_period();
      const uint64_t left = slice_end > cpu_.cycles() ? slice_end - cpu_.cycles() : 0;
      // Whole rounds are skipped, rounded up, so the loop is left at the same point in its round
      // and the slice end is reached: 100 cycles left with a period of 3 add 102.
      cpu_.AddCycles((left + period - 1) / period * period);
    } else if (stop == CpuStop::kBreak || stop == CpuStop::kUndocumented) {
      // The stop is logged at the processor's own cycle, not at the end of the slice.
      Stopped(stop, TimeOfCycle(cpu_.cycles()));
    }
    // The chip must reach the processor's cycle first, or a blank that began in this slice would
    // have no NMI to pass on yet.
    video_chip_.CatchUp(cpu_.cycles());
    PassNmi();
  }
}

void Console::SyncClock() {
  const uint64_t due = CyclesAt(time_);
  // Only ever moved forward: the processor may already be past the due cycle, as after a skipped
  // loop.
  if (cpu_.cycles() < due) cpu_.AddCycles(due - cpu_.cycles());
}

void Console::Stopped(CpuStop stop, Nanos now) {
  const Registers& registers = cpu_.registers();
  if (stop == CpuStop::kBreak) {
    Log({.kind = ConsoleEventKind::kStoppedAtBreak, .address = registers.pc, .at = now});
    // As the BRK would have pushed them: behind its signature byte.
    Registers behind = registers;
    // A BRK at 0xC006 leaves PC at 0xC008; the event above keeps the BRK's own address.
    behind.pc = static_cast<uint16_t>(behind.pc + 2);
    cpu_.set_registers(behind);
  } else {
    Log({.kind = ConsoleEventKind::kUndocumentedOpcode,
         .address = registers.pc,
         .opcode = Peek(registers.pc),
         .at = now});
  }
  running_ = false;
  // With another occupant the status byte is left alone, though the processor stops all the same.
  if (occupant_ == Occupant::kMonitor) Halt();
}

void Console::PassNmi() {
  uint64_t at = 0;
  if (video_chip_.TakeNmi(at)) cpu_.Nmi(at);
}

bool Console::TakePicture(Picture& picture) {
  // A stopped program finishes no frames, so the picture is drawn on request from the chip's
  // present state.
  if (!running_) {
    video_chip_.DrawStill(picture);
    return true;
  }
  if (!video_chip_.picture_ready()) return false;
  picture = video_chip_.picture();
  return true;
}

void Console::SpriteDma(uint8_t page) {
  const uint64_t start = cpu_.cycles();
  for (unsigned i = 0; i < 256; ++i) {
    const auto from = static_cast<uint16_t>(page << 8 | i);
    // Sources from 0x2000 to 0x7FFF give 0, so the copy does not read the video chip's registers.
    const uint8_t value = from >= kFirstIoPage * 256 && from < kFirstBankPage * 256 ? 0x00 : cpu_.Read(from);
    // Each byte takes two cycles, so the writes fall at start + 1, start + 3 and so on up to start
    // + 511.
    video_chip_.Write(kSpriteDataPort, value, start + 2 * i + 1);
  }
  // An odd start costs one cycle more: 513 from cycle 100, 514 from cycle 101.
  cpu_.AddCycles(kSpriteDmaCycles + (start & 1));
}

void Console::Halt() {
  status_ = static_cast<uint8_t>((status_ & ~kStatusRunning) | kStatusHalted);
}

Registers Console::ProgramRegisters() const {
  Registers registers = cpu_.registers();
  // P is given as a push would store it, so 0xC3 written reads back as 0xF3.
  registers.p = cpu_.pushed_status();
  return registers;
}

void Console::SetProgramRegisters(const Registers& registers) { cpu_.set_registers(registers); }

uint8_t Console::Peek(uint16_t address) {
  if (address < kFirstIoPage * 256 || address >= kFirstBankPage * 256) return cpu_.Read(address);
  // Uses the chip's Peek instead of Read, which would also pass on an NMI.
  return address < kFirstSilentPage * 256 ? video_chip_.Peek(address, cpu_.cycles()) : 0x00;
}

// Unlike Peek this takes the processor's own path, so a register write has its full effect, sprite
// copy included.
void Console::Poke(uint16_t address, uint8_t value) { cpu_.Write(address, value); }

void Console::Go(std::optional<uint16_t> from, Nanos now) {
  if (from.has_value()) {
    Registers registers = cpu_.registers();
    registers.pc = *from;
    cpu_.set_registers(registers);
  }
  status_ = static_cast<uint8_t>((status_ & ~kStatusHalted) | kStatusRunning);
  // A program already running only gets its new PC, if one was given, and logs no second start.
  if (!running_) {
    running_ = true;
    Log({.kind = ConsoleEventKind::kProgramRunning, .address = cpu_.registers().pc, .at = now});
  }
}

void Console::Step(Nanos now) {
  // Stopped first, so a step also halts a running program, and Advance does not carry on after the
  // one instruction.
  running_ = false;
  Halt();
  const CpuStop stop = cpu_.Step();
  if (stop == CpuStop::kBreak || stop == CpuStop::kUndocumented) Stopped(stop, now);
}

uint8_t Console::Read(uint16_t address) {
  if (address >= kFirstSilentPage * 256) return 0x00;
  const uint8_t value = video_chip_.Read(address, cpu_.cycles());
  PassNmi();
  return value;
}

void Console::Write(uint16_t address, uint8_t value) {
  // Tested before the range check below, which drops writes from 0x4000 up.
  if (address == kSpriteDmaPort) {
    SpriteDma(value);
    return;
  }
  if (address >= kFirstSilentPage * 256) return;
  const bool nmi_at_once = video_chip_.Write(address, value, cpu_.cycles());
  // An NMI that fell due before this write is passed on first, then one that the write itself
  // raises.
  PassNmi();
  if (nmi_at_once) cpu_.Nmi(cpu_.cycles());
}

}  // namespace board
