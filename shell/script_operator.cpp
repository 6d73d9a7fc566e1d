#include "shell/script_operator.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/pc/key_codes.h"

namespace shell {
namespace {

namespace keys = platform::keys;

// What a load says when it got through; every other message is a failure.
constexpr std::string_view kResetNeeded = "Nintendo reset needs to be pressed.";

// What the debugger answers when a command did not get through.
constexpr std::array<std::string_view, 3> kDebugFailures = {
    "The debugger board isn't communicating.",
    "The debug software in the machine didn't respond.",
    "Huh?",
};

// A debug line waits this many looks for a mode with the debug prompt: the
// status line follows the board within two polls (after a load, at the
// start), a few more and no prompt is coming.
constexpr int kLooksForAMode = 8;
// A status is on the screen only once two polls agree: a wait accepts the
// mode from the second look of the main loop on, so that what it sees was
// polled after the line began.
constexpr int kLooksForAFreshStatus = 2;

bool IsDebugMode(OperatingMode mode) {
  return mode == OperatingMode::kReady || mode == OperatingMode::kRunningDebug || mode == OperatingMode::kHalted;
}

bool HoldsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
    bool same = true;
    for (std::size_t i = 0; i < part.size() && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(text[start + i])) ==
             std::toupper(static_cast<unsigned char>(part[i]));
    }
    if (same) return true;
  }
  return false;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

void PutLine(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

struct FileText {
  bool ok = false;
  std::string text;
};

FileText ReadWhole(std::FILE* file) {
  FileText read;
  std::array<char, 4096> chunk;
  std::size_t count;
  while ((count = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) read.text.append(chunk.data(), count);
  read.ok = !std::ferror(file);
  return read;
}

}  // namespace

void StandardStreams::Transcript(std::string_view line) { PutLine(stdout, line); }

void StandardStreams::Message(std::string_view line) { PutLine(stderr, line); }

bool ScriptOperator::Prepare(const platform::Options& options) {
  ScriptRead read;
  if (!options.load.empty()) {
    read = LoadOnlyScript(options.load);
  } else {
    const bool from_stdin = options.script == "-";
    const std::string path(options.script);
    std::FILE* file = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    FileText text;
    if (file != nullptr) {
      text = ReadWhole(file);
      if (!from_stdin) std::fclose(file);
    }
    if (!text.ok) {
      const std::string why = std::strerror(errno);
      output_.Message("quiv: cannot read the script " + (from_stdin ? "on standard input" : Quoted(path)) + ": " + why);
      return false;
    }
    read = ParseScript(text.text, from_stdin ? "stdin" : path);
  }
  if (!read.ok) {
    output_.Message(read.error);
    return false;
  }
  script_ = std::move(read.script);
  return true;
}

void ScriptOperator::Attach(platform::Pc& pc) {
  pc_ = &pc;
  pc.bios.SetKeySource(this);
}

void ScriptOperator::Push(uint16_t key) {
  pending_.push_back(key);
  Feed();
}

void ScriptOperator::Type(std::string_view text) {
  for (char c : text) pending_.push_back(keys::ForCharacter(c));
  Feed();
}

void ScriptOperator::Feed() {
  while (pending_head_ < pending_.size() && pc_->bios.PushKey(pending_[pending_head_])) ++pending_head_;
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
  }
}

void ScriptOperator::KeysWanted(bool program_waits) {
  board_time_ = pc_->machine.Now();
  Feed();
  if (pc_->bios.KeysWaiting() > 0) return;
  // A message that waits for a key is reported and answered, whatever the line.
  if (program_waits) {
    if (const std::optional<std::string> message = WaitingMessage(Screen())) {
      output_.Message(*message);
      messages_.push_back(*message);
      Push(keys::kEnter);
      return;
    }
  }
  while (Step(program_waits)) {
  }
}

bool ScriptOperator::Step(bool program_waits) {
  if (phase_ != Phase::kEnding && (failed_ || index_ >= script_.lines.size())) phase_ = Phase::kEnding;
  if (phase_ == Phase::kEnding) {
    Push(keys::kEsc);
    return false;
  }
  const ScriptLine& line = script_.lines[index_];
  switch (phase_) {
    case Phase::kStart:
      return Start(line);
    case Phase::kTyped:
      // The line stands on the command row: the transcript as it was, then Enter.
      before_ = Screen();
      Push(keys::kEnter);
      phase_ = Phase::kEntered;
      return false;
    case Phase::kEntered:
      Complete(line);
      NextLine();
      return true;
    case Phase::kWaiting:
      return Watch(line, program_waits);
    case Phase::kEnding:
      break;
  }
  return false;
}

bool ScriptOperator::Start(const ScriptLine& line) {
  switch (line.verb) {
    case ScriptVerb::kFunctionKey:
      Push(line.key);
      if (!line.argument.empty()) {
        Type(line.argument);
        Push(keys::kEnter);
      }
      phase_ = Phase::kEntered;
      return false;
    case ScriptVerb::kKey:
      Push(line.key);
      phase_ = Phase::kEntered;
      return false;
    case ScriptVerb::kDebugCommand: {
      const ScreenChars screen = Screen();
      const std::optional<OperatingMode> mode = ShownMode(screen);
      const bool prompt = mode && IsDebugMode(*mode);
      // Right after a load the status line has yet to follow the board: a few polls.
      if (!prompt && ++looks_ < kLooksForAMode) return false;
      if (!prompt) {
        Fail(line, "no debug prompt: the status line shows " + Quoted(ShownStatus(screen)));
        return true;
      }
      Type(line.argument);
      phase_ = Phase::kTyped;
      return false;
    }
    case ScriptVerb::kWait:
      deadline_ = pc_->machine.Now() + line.wait_for;
      looks_ = 0;
      phase_ = Phase::kWaiting;
      return false;
    case ScriptVerb::kExpect:
      Expect(line);
      ++index_;
      return true;
  }
  return false;
}

bool ScriptOperator::Watch(const ScriptLine& line, bool program_waits) {
  if (!program_waits) ++looks_;
  const ScreenChars screen = Screen();
  if (looks_ >= kLooksForAFreshStatus && ShownMode(screen) == line.mode) {
    output_lines_.push_back(ShownStatus(screen));
    NextLine();
    return true;
  }
  if (pc_->machine.Now() >= deadline_) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(line.wait_for) / platform::kSecond);
    Fail(line, "not " + std::string(ModeWord(line.mode)) + " after " + seconds +
                   " s: the status line shows " + Quoted(ShownStatus(screen)));
    return true;
  }
  return false;
}

void ScriptOperator::Complete(const ScriptLine& line) {
  switch (line.verb) {
    case ScriptVerb::kFunctionKey:
      output_lines_ = messages_;
      for (const std::string& message : messages_) {
        if (message != kResetNeeded) Fail(line, line.text + ": " + message);
      }
      break;
    case ScriptVerb::kKey:
      output_lines_ = messages_;
      break;
    case ScriptVerb::kDebugCommand: {
      const std::vector<std::string> lines = ScrolledLines(before_, Screen());
      for (const std::string& text : lines) output_.Transcript(text);
      // The typed line itself is no output of the command.
      output_lines_.assign(lines.empty() ? lines.end() : lines.begin() + 1, lines.end());
      output_lines_.insert(output_lines_.end(), messages_.begin(), messages_.end());
      for (const std::string& text : output_lines_) {
        for (std::string_view failure : kDebugFailures) {
          if (text == failure) Fail(line, line.text + ": " + text);
        }
      }
      break;
    }
    case ScriptVerb::kWait:
    case ScriptVerb::kExpect:
      break;
  }
}

void ScriptOperator::Expect(const ScriptLine& line) {
  for (const std::string& text : last_output_) {
    if (HoldsIgnoringCase(text, line.argument)) return;
  }
  std::string shown;
  for (const std::string& text : last_output_) shown += (shown.empty() ? "" : " | ") + text;
  Fail(line, "expected " + Quoted(line.argument) + ", the line before brought " +
                 (shown.empty() ? "nothing" : Quoted(shown)));
}

void ScriptOperator::NextLine() {
  last_output_ = std::move(output_lines_);
  output_lines_.clear();
  messages_.clear();
  looks_ = 0;
  ++index_;
  phase_ = Phase::kStart;
}

void ScriptOperator::Fail(const ScriptLine& line, const std::string& what) {
  if (failed_) return;
  failed_ = true;
  output_.Message(script_.Where(line) + ": " + what);
}

int ScriptOperator::Finish(int program_exit_code) {
  pc_ = nullptr;  // the PC is gone
  if (program_exit_code != 0) return program_exit_code;
  if (failed_) return kExitFailed;
  // A key that ends quiv (Esc at the main screen) ends the script with it.
  if (index_ < script_.lines.size() && phase_ == Phase::kEntered &&
      script_.lines[index_].verb == ScriptVerb::kKey) {
    ++index_;
  }
  if (index_ < script_.lines.size()) {
    Fail(script_.lines[index_], "quiv ended before this line");
    return kExitFailed;
  }
  return 0;
}

}  // namespace shell
