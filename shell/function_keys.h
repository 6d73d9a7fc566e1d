// F1-F6, in every operating mode: load the debug monitor, toggle paging, load
// the graphics editor or the sound tool, load a video or a program file.
#pragma once

#include <array>
#include <cstdint>

#include "console/prompt_line.h"
#include "console/screen.h"
#include "link/board_protocol.h"
#include "link/file_record.h"
#include "link/memory_image.h"
#include "debugger/debugger.h"
#include "shell/board_status.h"
#include "shell/status_refresh.h"
#include "shell/symbol_files.h"

namespace shell {

class FunctionKeys {
 public:
  FunctionKeys(console::Screen& screen, console::PromptLine& prompt, board_link::BoardProtocol& protocol,
               board_link::FileServices& files, board_link::MemoryImageFile& images, StatusRefresh& status,
               debugger::Debugger& debugger, SymbolFiles& symbol_files)
      : screen_(screen),
        prompt_(prompt),
        protocol_(protocol),
        files_(files),
        images_(images),
        status_(status),
        debugger_(debugger),
        symbol_files_(symbol_files) {}

  // Runs the handler of a plain F1-F6; false for every other key code.
  bool Dispatch(uint16_t key_code);

  void LoadDebugMonitor();
  void TogglePaging();
  void LoadGraphicsEditor();
  void LoadSoundTool();
  void LoadVideoFile();
  void LoadProgramFile();

 private:
  // One row of the load family: what it shows, what it sets in the status, what it says on failure.
  struct ProgramLoad {
    const char* progress_text;
    BoardStatus bits;
    const char* failure_text;
  };
  // Uploads into program memory and tells the board what is now loaded; true
  // when both went through. The breakpoints give their bytes back first: the
  // new code may not cover them all.
  bool LoadIntoProgramMemory(board_link::FileRecord record, const ProgramLoad& load);
  void LoadUtility(board_link::FileRecord record, const ProgramLoad& load);
  // What a load that failed says: that the name fits more than one file, or `failure_text`.
  const char* LoadFailure(board_link::FileRecord record, const char* failure_text);

  console::Screen& screen_;
  console::PromptLine& prompt_;
  board_link::BoardProtocol& protocol_;
  board_link::FileServices& files_;
  board_link::MemoryImageFile& images_;
  StatusRefresh& status_;
  debugger::Debugger& debugger_;
  SymbolFiles& symbol_files_;
  // The utility images, looked for by bare name in the current directory.
  board_link::NamedFile<12> debug_monitor_{board_link::kNotOpen, "QUIVMON.PRG"};
  board_link::NamedFile<12> graphics_editor_{board_link::kNotOpen, "QUIVPIX.PRG"};
  board_link::NamedFile<12> sound_tool_{board_link::kNotOpen, "QUIVTON.PRG"};
};

struct FunctionKey {
  uint16_t key_code;
  void (FunctionKeys::*handler)();
};

// Compared as whole key codes: with Shift, Ctrl or Alt a function key is another key.
inline constexpr std::array<FunctionKey, 6> FunctionKeyTable = {{
    {0x3B00, &FunctionKeys::LoadDebugMonitor},
    {0x3C00, &FunctionKeys::TogglePaging},
    {0x3D00, &FunctionKeys::LoadGraphicsEditor},
    {0x3E00, &FunctionKeys::LoadSoundTool},
    {0x3F00, &FunctionKeys::LoadVideoFile},
    {0x4000, &FunctionKeys::LoadProgramFile},
}};

}  // namespace shell
