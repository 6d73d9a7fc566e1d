// The user at the keyboard of a session without a terminal: it types each
// line of a script when the program looks for a key, and tells from the
// screen, as the user would, what the line brought. Messages that wait for a
// key are reported and answered; the lines a debug command leaves in the
// transcript are reported as they scroll. After the last line, or at the
// first that failed, it leaves quiv the way a user does, with Esc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "platform/pc/pc.h"
#include "shell/screen_reading.h"
#include "shell/script.h"

namespace shell {

// Where the session's words go: the transcript to stdout, messages to stderr.
class ScriptOutput {
 public:
  virtual void Transcript(std::string_view line) = 0;
  virtual void Message(std::string_view line) = 0;

 protected:
  ~ScriptOutput() = default;
};

// stdout and stderr, a line at a time, so that a build's log follows along.
class StandardStreams final : public ScriptOutput {
 public:
  void Transcript(std::string_view line) override;
  void Message(std::string_view line) override;
};

class ScriptOperator final : public platform::Operator {
 public:
  static constexpr int kExitFailed = 1;

  explicit ScriptOperator(ScriptOutput& output) : output_(output) {}

  // Reads --script=FILE (- for standard input) or makes --load=FILE's line.
  bool Prepare(const platform::Options& options) override;
  // A script already read.
  void Use(Script script) { script_ = std::move(script); }
  void Attach(platform::Pc& pc) override;
  int Finish(int program_exit_code) override;
  void KeysWanted(bool program_waits) override;

  bool failed() const { return failed_; }
  // The board's time when the program last looked for a key: near enough the
  // time the script took, for a benchmark to set against the wall's.
  platform::Nanos board_time() const { return board_time_; }

 private:
  enum class Phase : uint8_t {
    kStart,     // the line is next
    kTyped,     // a debug line's characters are on their way
    kEntered,   // the line's last key is on its way: Enter, a function key's dialog
    kWaiting,   // wait: the status line is watched
    kEnding,    // Esc until quiv ends
  };

  ScreenChars Screen() const { return CharsOf(pc_->bios.TextCells()); }
  void Type(std::string_view text);
  void Push(uint16_t key);
  void Feed();
  // One step of the script at this look for a key; false when the program must go on first.
  bool Step(bool program_waits);
  bool Start(const ScriptLine& line);
  void Complete(const ScriptLine& line);
  bool Watch(const ScriptLine& line, bool program_waits);
  void Expect(const ScriptLine& line);
  void NextLine();
  void Fail(const ScriptLine& line, const std::string& what);

  ScriptOutput& output_;
  Script script_;
  platform::Pc* pc_ = nullptr;
  std::size_t index_ = 0;
  Phase phase_ = Phase::kStart;
  bool failed_ = false;
  std::vector<uint16_t> pending_;  // keys the BIOS buffer has no room for yet
  std::size_t pending_head_ = 0;
  ScreenChars before_{};           // the screen as the debug line was entered
  platform::Nanos deadline_ = 0;   // wait
  platform::Nanos board_time_ = 0;
  int looks_ = 0;                  // the main loop's looks since the line started
  std::vector<std::string> output_lines_;  // what the current line brought
  std::vector<std::string> last_output_;   // what the line before an expect brought
  std::vector<std::string> messages_;      // the messages answered during the line
};

}  // namespace shell
