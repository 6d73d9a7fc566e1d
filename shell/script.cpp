#include "shell/script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <memory>

#include "console/input_field.h"
#include "debugger/command_parser.h"
#include "debugger/debug_transcript.h"
#include "debugger/extra_command_parser.h"
#include "debugger/symbols/symbol_table.h"
#include "platform/pc/key_codes.h"

namespace shell {
namespace {

namespace keys = platform::keys;

// The function keys a verb stands for; load and video take a file name.
struct FunctionKeyVerb {
  std::string_view word;
  uint16_t key;
  bool takes_file;
};

constexpr std::array<FunctionKeyVerb, 6> kFunctionKeyVerbs = {{
    {"monitor", keys::F(1), false},
    {"paging", keys::F(2), false},
    {"editor", keys::F(3), false},
    {"sound", keys::F(4), false},
    {"video", keys::F(5), true},
    {"load", keys::F(6), true},
}};

struct ModeName {
  std::string_view word;
  OperatingMode mode;
};

// Running on its own (after a load) and running under the debug monitor (after
// G) show the same status text but take different keys: each has its word.
constexpr std::array<ModeName, 8> kModeNames = {{
    {"sound", OperatingMode::kSoundTool},
    {"editor", OperatingMode::kGraphicsEditor},
    {"running", OperatingMode::kRunning},
    {"debugging", OperatingMode::kRunningDebug},
    {"halted", OperatingMode::kHalted},
    {"ready", OperatingMode::kReady},
    {"nodebug", OperatingMode::kNeedDebugCode},
    {"offline", OperatingMode::kNotCommunicating},
}};
static_assert([] {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    if (static_cast<std::size_t>(kModeNames[i].mode) >= kModeNames.size()) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kModeNames[j].mode == kModeNames[i].mode) return false;
    }
  }
  return true;
}(), "one word for each mode");

struct KeyName {
  std::string_view name;
  uint16_t key;
};

// The keys the program takes that are no printable character, by the names
// on the keys; a printable character is its own name.
constexpr std::array<KeyName, 29> kKeyNames = {{
    {"esc", keys::kEsc},       {"enter", keys::kEnter},     {"backspace", keys::kBackspace},
    {"tab", keys::kTab},       {"space", keys::ForCharacter(' ')},
    {"up", keys::kUp},         {"down", keys::kDown},       {"left", keys::kLeft},
    {"right", keys::kRight},   {"home", keys::kHome},       {"end", keys::kEnd},
    {"pgup", keys::kPageUp},   {"pgdn", keys::kPageDown},   {"ins", keys::kInsert},
    {"del", keys::kDelete},    {"num+", keys::kKeypadPlus}, {"num-", keys::kKeypadMinus},
    {"ctrl-c", keys::kCtrlBreak},
    {"f1", keys::F(1)},        {"f2", keys::F(2)},          {"f3", keys::F(3)},
    {"f4", keys::F(4)},        {"f5", keys::F(5)},          {"f6", keys::F(6)},
    {"f7", keys::F(7)},        {"f8", keys::F(8)},          {"f9", keys::F(9)},
    {"f10", keys::F(10)},      {"ctrl-break", keys::kCtrlBreak},
}};

constexpr platform::Nanos kDefaultWait = 10 * platform::kSecond;
// A day of the board's time: more is a typing mistake.
constexpr double kLongestWaitSeconds = 86400;

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool Printable(std::string_view text) {
  for (char c : text) {
    if (keys::ForCharacter(c) == 0) return false;
  }
  return true;
}

// A name that the "File name? " field takes as it stands.
bool TypableFileName(std::string_view name) {
  return !name.empty() && name.size() <= console::kFileNameLength && Printable(name) &&
         name.find(' ') == std::string_view::npos;
}

// The words after the verb, split at the first blank.
struct Split {
  std::string_view first;
  std::string_view rest;
};
Split SplitWord(std::string_view text) {
  const std::size_t blank = text.find_first_of(" \t");
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), Trimmed(text.substr(blank))};
}

bool ParseSeconds(std::string_view text, platform::Nanos& wait_for) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (!(seconds > 0) || seconds > kLongestWaitSeconds) return false;
  wait_for = static_cast<platform::Nanos>(seconds * static_cast<double>(platform::kSecond));
  return true;
}

// Whether the debug command line asks for something the debugger knows: a
// command of the help text, or one beyond it (breakpoints, step over). A
// name (.NAME) is looked up only when the line runs, in the symbols quiv
// has then, so a line with one is taken here as it stands.
class DebugLineCheck {
 public:
  bool Known(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<uint16_t>(text.size());
    const debugger::ParsedLine parsed = debugger::ParseCommandLine(bytes, length);
    if (parsed.command != debugger::DebugCommand::kHuh && parsed.address_ok) return true;
    if (text.find('.') != std::string_view::npos) return true;
    // The table is large: made only for a script that has such a line, and only while it is read.
    if (!no_symbols_) no_symbols_ = std::make_unique<debugger::SymbolTable>();
    return debugger::ParseExtraLine(bytes, length, *no_symbols_).command != debugger::ExtraCommand::kNone;
  }

 private:
  std::unique_ptr<debugger::SymbolTable> no_symbols_;
};

// What is wrong with the line, or empty when it is fine.
std::string ReadLine(std::string_view verb_word, std::string_view rest, ScriptLine& line, DebugLineCheck& debug) {
  for (const FunctionKeyVerb& verb : kFunctionKeyVerbs) {
    if (verb_word != verb.word) continue;
    line.verb = ScriptVerb::kFunctionKey;
    line.key = verb.key;
    if (!verb.takes_file) return rest.empty() ? "" : std::string(verb.word) + " takes nothing after it";
    if (!TypableFileName(rest)) {
      return std::string(verb.word) + " needs a file name of 1 to 63 characters without blanks";
    }
    line.argument = rest;
    return "";
  }
  if (verb_word == "wait") {
    line.verb = ScriptVerb::kWait;
    const Split words = SplitWord(rest);
    const ModeName* found = nullptr;
    for (const ModeName& name : kModeNames) {
      if (words.first == name.word) found = &name;
    }
    if (found == nullptr) {
      return "wait needs a mode: ready, running, debugging, halted, editor, sound, nodebug or offline";
    }
    line.mode = found->mode;
    line.wait_for = kDefaultWait;
    if (!words.rest.empty() && !ParseSeconds(words.rest, line.wait_for)) {
      return "wait takes its seconds as a number above 0, at most 86400";
    }
    return "";
  }
  if (verb_word == "expect") {
    line.verb = ScriptVerb::kExpect;
    if (rest.empty()) return "expect needs a text";
    line.argument = rest;
    return "";
  }
  if (verb_word == "key") {
    line.verb = ScriptVerb::kKey;
    if (rest.size() == 1 && keys::ForCharacter(rest[0]) != 0) {
      line.key = keys::ForCharacter(rest[0]);
      return "";
    }
    for (const KeyName& name : kKeyNames) {
      if (SameWord(rest, name.name)) {
        line.key = name.key;
        return "";
      }
    }
    return "key needs a key: Esc, Enter, Backspace, Tab, Space, Up, Down, Left, Right, F1-F10, Num+, "
           "Num-, Ctrl-C, or one character";
  }
  // A debug command line, as the command line would take it.
  line.verb = ScriptVerb::kDebugCommand;
  line.argument = line.text;
  if (line.text.size() > debugger::MaxCommandLength || !Printable(line.text)) {
    return "not a script line, nor a debug command of at most 78 characters";
  }
  if (!debug.Known(line.text)) return "not a script line, nor a debug command quiv knows";
  return "";
}

ScriptRead Failed(std::string_view name, int number, std::string_view text, const std::string& why) {
  ScriptRead read;
  read.error = std::string(name) + ":" + std::to_string(number) + ": " + why + ": " + std::string(text);
  return read;
}

}  // namespace

ScriptRead ParseScript(std::string_view text, std::string_view name) {
  ScriptRead read;
  read.script.name = name;
  // An editor's byte-order mark is no part of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  DebugLineCheck debug;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    const std::size_t hash = raw.find('#');
    const std::string_view content = Trimmed(raw.substr(0, hash));
    if (content.empty()) continue;
    ScriptLine line;
    line.number = number;
    line.text = content;
    const Split words = SplitWord(content);
    if (const std::string why = ReadLine(words.first, words.rest, line, debug); !why.empty()) {
      return Failed(name, number, content, why);
    }
    read.script.lines.push_back(std::move(line));
  }
  read.ok = true;
  return read;
}

ScriptRead LoadOnlyScript(std::string_view file) {
  const std::string text = "load " + std::string(file);
  ScriptRead read = ParseScript(text, "quiv");
  if (!read.ok) read.error = "quiv: --load needs a file name of 1 to 63 characters without blanks";
  read.script.numbered = false;
  return read;
}

std::string_view ModeWord(OperatingMode mode) {
  for (const ModeName& name : kModeNames) {
    if (name.mode == mode) return name.word;
  }
  return {};
}

}  // namespace shell
