// The symbol files the debugger shows names from: those given with
// --symbols=FILE, loaded at start-up, and NAME.dbg or NAME.lbl beside a
// program that F6 loads as NAME.PRG (in any letter case), which take the
// place of the names loaded before. A file that cannot be read or parsed
// says so once on the prompt line, with its line number, and is left out.
#pragma once

#include <span>
#include <string_view>

#include "console/prompt_line.h"
#include "console/screen.h"
#include "debugger/debugger.h"
#include "link/file_record.h"

namespace shell {

class SymbolFiles {
 public:
  SymbolFiles(console::Screen& screen, console::PromptLine& prompt, debugger::Debugger& debugger,
              board_link::FileServices& files)
      : screen_(screen), prompt_(prompt), debugger_(debugger), files_(files) {}

  // The --symbols=FILE among the program's options; each message in a dialog of its own.
  void LoadGiven(std::span<const std::string_view> options);
  // Beside the program just loaded from `program_path`, within the caller's dialog.
  void LoadBeside(const char* program_path);

 private:
  void Load(const char* path);
  // "Can't read the symbols in NAME, line N." or "Can't open the symbol file NAME.", and a key.
  void ShowFailure(const debugger::SymbolLoad& loaded, std::string_view name);

  console::Screen& screen_;
  console::PromptLine& prompt_;
  debugger::Debugger& debugger_;
  board_link::FileServices& files_;
};

}  // namespace shell
