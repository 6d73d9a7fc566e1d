// A whole program booted on a simulated PC in virtual time, for tests: a
// command tail, keys pressed between runs, and the screen, cursor, speaker
// and exit code read back. A minute of virtual time costs milliseconds.
//
// The program runs on a thread of its own, but only ever one side runs: the
// test hands the processor over with RunFor/RunUntil and gets it back when the
// virtual clock reaches the deadline or the program ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/board_line.h"
#include "platform/pc/pc.h"
#include "platform/pc/type_ahead.h"

namespace platform {

struct Tone {
  Nanos at;
  bool sounding;
  uint32_t divisor;
  bool operator==(const Tone&) const = default;
};

// What stands behind a COM port: the simulated board (the default), nothing, or a test's own line.
enum class Cable : uint8_t { kBoard, kNothing, kCustom };

struct SimulationSettings {
  std::string command_tail;
  bool monochrome = false;
  std::array<Cable, 4> cables{Cable::kBoard, Cable::kBoard, Cable::kBoard, Cable::kBoard};
  std::array<SerialLine*, 4> custom_lines{};
  // The interrupt line each COM port's card is jumpered to; 0: the usual one.
  std::array<int, 4> com_irq_lines{};
  // The program's own options beside the tail, as quiv's command line gives them.
  std::vector<std::string> program_options{};
};

class Simulation {
 public:
  Simulation(ProgramEntry entry, SimulationSettings settings = {});
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // Lets the program run until the virtual clock reaches `deadline` or it ends.
  void RunUntil(Nanos deadline);
  void RunFor(Nanos duration) { RunUntil(Now() + duration); }
  // Runs until the program ends or `limit` more virtual time has passed; true if it ended.
  bool RunToExit(Nanos limit = 60 * kSecond);

  // Keys, as the keyboard buffer takes them (false when the buffer is full).
  bool Press(uint16_t key_code);
  // Printable ASCII as key codes.
  void Type(std::string_view text);
  // Printable ASCII, '\r' for Enter, all at once, as a terminal hands over a
  // paste: what the keyboard buffer has no room for waits in the terminal's queue.
  void Paste(std::string_view text);

  // A signal from outside that ends the program (SIGTERM, SIGHUP, ...): seen
  // at the program's next wait, as on a terminal, where it ends it with exit
  // code 128 + the signal's number.
  void Signal(int number);

  Nanos Now() const;
  bool Finished() const { return finished_; }
  std::optional<int> ExitCode() const { return exit_code_; }

  // The screen as the program left it: characters of a row, a cell's attribute, the cursor.
  std::string Row(int row) const;
  uint8_t Char(int row, int column) const;
  uint8_t Attr(int row, int column) const;
  Bios::CursorPosition Cursor() const;
  // All 2000 cells, character and attribute, to compare whole screens.
  std::vector<uint8_t> Cells() const;
  // What DOS printed before the program took the screen.
  const std::string& ConsoleText() const { return console_text_; }
  const std::vector<Tone>& Tones() const { return tones_; }

  Pc& pc() { return *pc_; }
  // The simulated board behind COM1-COM4 (index 0 is COM1), and its cable's traffic.
  BoardLine& line(int port) { return *board_lines_[port]; }
  board::Board& board(int port = 0) { return board_lines_[port]->board(); }
  // DOS's current directory: a fresh temporary directory, removed afterwards.
  const std::string& directory() const { return directory_; }
  std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }

 private:
  class SteppedClock;
  class Recorder;
  struct Stopped {};

  void ProgramThread(ProgramEntry entry);
  void HandOver();          // test side: let the program run, wait for its turn to end
  void YieldToTest();       // program side: give the processor back, wait to be resumed

  std::unique_ptr<SteppedClock> clock_owner_;
  SteppedClock& clock_;
  std::unique_ptr<Recorder> recorder_;
  std::string command_tail_;
  std::vector<std::string> program_options_;
  std::vector<std::string_view> program_option_views_;
  std::string directory_;
  std::array<std::unique_ptr<BoardLine>, 4> board_lines_;
  std::unique_ptr<Pc> pc_;
  std::unique_ptr<TypeAhead> type_ahead_;
  std::string console_text_;
  std::vector<Tone> tones_;

  std::mutex mutex_;
  std::condition_variable turn_changed_;
  bool program_turn_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  std::optional<int> exit_code_;
  std::string failure_;
  std::thread thread_;
};

}  // namespace platform
