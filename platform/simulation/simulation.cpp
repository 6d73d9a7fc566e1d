/*
 * Runs a program on a worker thread against a Pc whose clock moves only when the program sleeps.
 * RunUntil sets the clock's deadline and HandOver passes the turn; a sleep reaching past the
 * deadline ends in YieldToTest, which passes it back. The turn is program_turn_, guarded by mutex_
 * and announced through turn_changed_. Keys, signals, screen reads and the recorded output rely on
 * that turn instead of locks of their own, so the test must use them between runs.
 */
#include "platform/simulation/simulation.h"

#include <filesystem>
#include <stdexcept>
#include <cstdlib>

#include "platform/pc/key_codes.h"

namespace platform {

// Virtual time that stops at the test's deadline and hands the processor back.
class Simulation::SteppedClock final : public Clock {
 public:
  explicit SteppedClock(Simulation& simulation) : simulation_(simulation) {}

  Nanos Now() const override { return now_; }
  bool IsVirtual() const override { return true; }
  // With the deadline at 100, a sleep until 80 or until 100 returns at that time without giving up
  // the turn; a sleep until 130 stops at 100 and yields.
  Nanos SleepUntil(Nanos due) override {
    // Catches a signal set before the program's first wait; the check after the yield catches one
    // set while the program was parked there.
    TakeSignal();
    if (due <= deadline_) {
      now_ = due;
      return now_;
    }
    now_ = deadline_;
    // Returning early is allowed: the caller's wait looks again after the test's turn.
    simulation_.YieldToTest();
    TakeSignal();
    return now_;
  }

  void set_deadline(Nanos deadline) { deadline_ = deadline; }
  void set_signal(int number) { signal_ = number; }

 private:
  // A caught signal ends the program from its wait, as the wall clock's does.
  void TakeSignal() {
    const int number = signal_;
    // Cleared before the throw, so one signal ends one wait only. SIGTERM, number 15, gives exit
    // code 143.
    signal_ = 0;
    if (number != 0) throw ProgramTerminated{128 + number};
  }

  Simulation& simulation_;
  int signal_ = 0;
  Nanos now_ = 0;
  Nanos deadline_ = 0;
};

class Simulation::Recorder final : public ConsoleOutput, public SpeakerListener {
 public:
  explicit Recorder(Simulation& simulation) : simulation_(simulation) {}
  void Write(std::string_view text) override { simulation_.console_text_.append(text); }
  void SpeakerChanged(Nanos now, bool sounding, uint32_t divisor) override {
    simulation_.tones_.push_back(Tone{now, sounding, divisor});
  }

 private:
  Simulation& simulation_;
};

Simulation::Simulation(ProgramEntry entry, SimulationSettings settings)
    : clock_owner_(std::make_unique<SteppedClock>(*this)),
      clock_(*clock_owner_),
      recorder_(std::make_unique<Recorder>(*this)),
      command_tail_(std::move(settings.command_tail)),
      program_options_(std::move(settings.program_options)) {
  // The views point into the strings of program_options_, which must not change from here on.
  for (const std::string& option : program_options_) program_option_views_.emplace_back(option);
  std::string pattern = (std::filesystem::temp_directory_path() / "quiv-sim-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  directory_ = pattern;
  PcSettings pc_settings;
  pc_settings.monochrome = settings.monochrome;
  pc_settings.command_tail = command_tail_;
  pc_settings.current_directory = directory_.c_str();
  pc_settings.com_irq_lines = settings.com_irq_lines;
  pc_settings.program_options = program_option_views_;
  // A BoardLine is made whatever the cable, because line() and board() dereference it unchecked. A
  // custom line stays owned by the test.
  for (int port = 0; port < 4; ++port) {
    board_lines_[port] = std::make_unique<BoardLine>();
    if (settings.cables[port] == Cable::kBoard) {
      pc_settings.serial_lines[port] = board_lines_[port].get();
      pc_settings.serial_line_names[port] = kBoardLineName;
    }
    if (settings.cables[port] == Cable::kCustom) pc_settings.serial_lines[port] = settings.custom_lines[port];
  }
  pc_ = std::make_unique<Pc>(clock_, pc_settings);
  type_ahead_ = std::make_unique<TypeAhead>(pc_->bios);
  pc_->dos.SetConsole(recorder_.get());
  pc_->pit.SetListener(recorder_.get());
  // Started last, when the members it uses are built. The thread then waits for its first turn, so
  // the program does not begin before the first run.
  thread_ = std::thread([this, entry] { ProgramThread(entry); });
}

// Gives the program a last turn with stopping_ set: a parked wait throws Stopped, and a program
// that was not started is skipped. The join must come before pc_ goes, and type_ahead_ goes first
// because it was built on pc_->bios.
Simulation::~Simulation() {
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    program_turn_ = true;
    turn_changed_.notify_all();
  }
  thread_.join();
  type_ahead_.reset();
  pc_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void Simulation::ProgramThread(ProgramEntry entry) {
  {
    std::unique_lock lock(mutex_);
    turn_changed_.wait(lock, [this] { return program_turn_; });
  }
  std::optional<int> exit_code;
  std::string failure;
  if (!stopping_) {
    // Stopped has no base class, so the std::exception handler would not catch it. It leaves both
    // the exit code and the failure text empty.
    try {
      exit_code = RunProgram(*pc_, entry);
    } catch (const Stopped&) {
    } catch (const BusyWaitStuck& stuck) {
      failure = std::string("busy wait without WaitForInterrupt() at ") + stuck.where.file_name() + ":" +
                std::to_string(stuck.where.line()) + " in " + stuck.where.function_name();
    } catch (const std::exception& error) {
      failure = std::string("the program threw: ") + error.what();
    }
  }
  std::unique_lock lock(mutex_);
  exit_code_ = exit_code;
  failure_ = failure;
  finished_ = true;
  program_turn_ = false;
  turn_changed_.notify_all();
}

void Simulation::Signal(int number) { clock_.set_signal(number); }

void Simulation::YieldToTest() {
  std::unique_lock lock(mutex_);
  program_turn_ = false;
  turn_changed_.notify_all();
  turn_changed_.wait(lock, [this] { return program_turn_; });
  if (stopping_) throw Stopped{};
}

void Simulation::HandOver() {
  std::unique_lock lock(mutex_);
  program_turn_ = true;
  turn_changed_.notify_all();
  turn_changed_.wait(lock, [this] { return !program_turn_; });
  // Cleared before throwing, so a failure is reported to the test once.
  if (!failure_.empty()) {
    std::string failure = failure_;
    failure_.clear();
    throw std::runtime_error(failure);
  }
}

void Simulation::RunUntil(Nanos deadline) {
  // Once the thread has finished, nobody would hand the turn back and HandOver would wait forever.
  if (finished_) return;
  clock_.set_deadline(deadline);
  HandOver();
}

bool Simulation::RunToExit(Nanos limit) {
  RunUntil(Now() + limit);
  return finished_;
}

Nanos Simulation::Now() const { return clock_.Now(); }

bool Simulation::Press(uint16_t key_code) { return pc_->bios.PushKey(key_code); }

// Press's result is ignored, so characters that find the keyboard buffer full are lost; Paste
// queues them.
void Simulation::Type(std::string_view text) {
  for (char c : text) Press(keys::ForCharacter(c));
}

void Simulation::Paste(std::string_view text) {
  for (char c : text) type_ahead_->Push(c == '\r' ? keys::kEnter : keys::ForCharacter(c));
}

// A cell is two bytes, character then attribute, 80 cells to a row: row 1, column 2 has its
// character at byte 164 and its attribute at 165. The row is not range-checked.
std::string Simulation::Row(int row) const {
  const uint8_t* cells = pc_->bios.TextCells();
  std::string text(80, ' ');
  for (int column = 0; column < 80; ++column) text[column] = static_cast<char>(cells[(row * 80 + column) * 2]);
  return text;
}

uint8_t Simulation::Char(int row, int column) const { return pc_->bios.TextCells()[(row * 80 + column) * 2]; }

uint8_t Simulation::Attr(int row, int column) const {
  return pc_->bios.TextCells()[(row * 80 + column) * 2 + 1];
}

std::vector<uint8_t> Simulation::Cells() const {
  const uint8_t* cells = pc_->bios.TextCells();
  return std::vector<uint8_t>(cells, cells + 2 * Bios::kCells);
}

Bios::CursorPosition Simulation::Cursor() const { return pc_->bios.GetCursorPosition(); }

}  // namespace platform
