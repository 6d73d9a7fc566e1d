// The eight operating modes that the board's status byte selects, each with its
// status text, help text, key handler and enter handler.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "debugger/debugger.h"
#include "graphics/graphics_editor.h"
#include "shell/board_status.h"

namespace shell {

enum class OperatingMode : uint16_t {
  kSoundTool = 0,
  kGraphicsEditor = 1,
  kRunning = 2,
  kRunningDebug = 3,
  kHalted = 4,
  kReady = 5,
  kNeedDebugCode = 6,
  kNotCommunicating = 7,
};

// What the mode handlers work on: one reference for each subsystem whose
// handlers stand in the ModeTable, wired at start-up. A subsystem that brings
// handlers adds its object here, and its rows in the table name small handlers
// of this file that reach it through the context
// (`context.debugger.DebugKeyHandler(key)`), so that the subsystem itself needs
// nothing of the shell.
struct ModeContext {
  console::Screen& screen;
  debugger::Debugger& debugger;
  graphics::GraphicsEditor& graphics;
};

using KeyHandler = void (*)(ModeContext& context, uint16_t key_code);
using EnterHandler = void (*)(ModeContext& context);
// Every confirmed poll that stays in the mode.
using StayHandler = void (*)(ModeContext& context);

struct ModeEntry {
  const char* status_text;  // 35 characters, for row 22 from column 44
  const char* help_text;    // 160 characters for rows 0-1, or 80 for row 0
  KeyHandler key_handler;
  EnterHandler enter_handler;
  StayHandler stay_handler = NoStayAction;

  static void NoStayAction(ModeContext&) {}
};

void IgnoreKey(ModeContext& context, uint16_t key_code);
// Running with the debug code, and Halted: the debugger's console stays as it
// is, across a go and its BRK.
void NoEnterAction(ModeContext& context);
// Blanks the work area, rows 2-20, and parks the cursor below the screen
// (console::ClearWorkArea, which the subsystems' own enter handlers call
// first); the debug line typed so far goes with it.
void ClearWorkArea(ModeContext& context);
// The debug command line, in the modes with debug commands.
void DebugKeyHandler(ModeContext& context, uint16_t key_code);
// A cleared work area with a new prompt, and the ready command to the board.
void ReadyEnterHandler(ModeContext& context);
// Halted, newly or still: where the program stopped at one of the debugger's
// breakpoints, it says so; with none set, nothing happens, as in
// NoEnterAction.
void HaltedCheck(ModeContext& context);
// The graphics editor mode: the joypad legend and the set's directory, browsed with the keys.
void GraphicsEnterHandler(ModeContext& context);
void GraphicsKeyHandler(ModeContext& context, uint16_t key_code);

extern const std::array<ModeEntry, 8> ModeTable;
constexpr const ModeEntry& EntryOf(OperatingMode mode) { return ModeTable[static_cast<uint16_t>(mode)]; }

// Bits 0, 1 and 3 never change the mode; NotCommunicating comes only from a silent board.
OperatingMode DecodeStatus(BoardStatus status);

}  // namespace shell
