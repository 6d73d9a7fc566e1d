// A script of a session without a terminal (--script): lines, '#' starting a
// comment, each a verb or a debug command line, as a user would type them.
//
//   load FILE, video FILE     F6 or F5, the name, Enter
//   monitor, paging, editor, sound
//                             F1, F2, F3, F4
//   wait MODE [SECONDS]       until the status line shows MODE (10 s of the board's time)
//   expect TEXT               the output of the line before holds TEXT
//   key NAME                  one key: Esc, Enter, F6, Up, a letter...
//   anything else             a debug command line, typed at the prompt with Enter
//
// The whole script is read and checked before the PC starts, so a script with
// a line quiv does not know sends nothing to the board.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware/clock.h"
#include "shell/operating_modes.h"

namespace shell {

enum class ScriptVerb : uint8_t {
  kFunctionKey,  // load, video, monitor, paging, editor, sound
  kWait,
  kExpect,
  kKey,
  kDebugCommand,
};

struct ScriptLine {
  int number = 0;  // in the file, from 1
  ScriptVerb verb = ScriptVerb::kDebugCommand;
  std::string text;      // the line as written, without comment and outer blanks
  std::string argument;  // the file name, the expected text, the debug command line
  uint16_t key = 0;      // the function key, or the key of `key`
  OperatingMode mode = OperatingMode::kReady;  // wait
  platform::Nanos wait_for = 0;                // wait
};

struct Script {
  std::string name;  // the file, for messages: "FILE:LINE: ..."
  bool numbered = true;  // false: the one line of --load, named without a number
  std::vector<ScriptLine> lines;
  // Where a message about `line` says it stands.
  std::string Where(const ScriptLine& line) const {
    return numbered ? name + ":" + std::to_string(line.number) : name;
  }
};

struct ScriptRead {
  bool ok = false;
  Script script;
  std::string error;  // "FILE:LINE: what is wrong" when !ok
};

// `name` is what messages call the script.
ScriptRead ParseScript(std::string_view text, std::string_view name);
// The script that --load=FILE runs: `load FILE`.
ScriptRead LoadOnlyScript(std::string_view file);

// The words of `wait`, one for each operating mode.
std::string_view ModeWord(OperatingMode mode);

}  // namespace shell
