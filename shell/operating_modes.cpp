#include "shell/operating_modes.h"

#include <string_view>

namespace shell {
namespace {

constexpr char kSoundToolStatus[] = "In sound tool.                     ";
constexpr char kGraphicsEditorStatus[] = "In Graphics editor.                ";
constexpr char kRunningStatus[] = "Running a program, in execution.   ";
constexpr char kHaltedStatus[] = "Halted during program execution.   ";
constexpr char kReadyStatus[] = "Ready to load a program or utility.";
constexpr char kNeedDebugCodeStatus[] = "Need to load debug code with F1.   ";
constexpr char kNotCommunicatingStatus[] = "Not communicating.  Need power?    ";

constexpr char kSoundToolHelp[] =
    "Sound tool usage:  Joystick #1,  A = fire sound.  B = select reg set.           "
    "Up/down to select reg.  Left/right to change reg.  Select+left to change faster.";
constexpr char kGraphicsHelp[] =
    "<< Graphics commands >> Put the cursor on the selection and press: K to kill or "
    "Enter to select. Or D=define, S=save, L=load, NUM + =push char, NUM - =pop char ";
constexpr char kDebugHelp[] =
    "<<< Debug commands >>>         (R)egs, (S)tep, XXXX?-show byte, XXXX=XX-set mem "
    "DXXXX-show memory, GXXXX-go to, UXXXX-unassemble. Use V prefix for video display";
constexpr char kNoCommandsHelp[] =
    "                   << No commands available at this time. >>                    ";
constexpr char kInactiveHelp[] =
    "                       << Inactive- no commands available. >>                   ";

static_assert(sizeof kSoundToolStatus == 36 && sizeof kGraphicsEditorStatus == 36 && sizeof kRunningStatus == 36 &&
              sizeof kHaltedStatus == 36 && sizeof kReadyStatus == 36 && sizeof kNeedDebugCodeStatus == 36 &&
              sizeof kNotCommunicatingStatus == 36);
static_assert(sizeof kSoundToolHelp == 161 && sizeof kGraphicsHelp == 161 && sizeof kDebugHelp == 161);
static_assert(sizeof kNoCommandsHelp == 81 && sizeof kInactiveHelp == 81);

}  // namespace

void IgnoreKey(ModeContext&, uint16_t) {}

void NoEnterAction(ModeContext&) {}

void ClearWorkArea(ModeContext& context) {
  context.screen.FillRect(console::Pos(2, 0), 80, 19, console::AttrNormal);
  context.screen.SetCursor(console::kCursorParked);
}

void GraphicsEnterHandler(ModeContext& context) {
  ClearWorkArea(context);
  context.graphics.ShowLegendAndDirectory();
}

void GraphicsKeyHandler(ModeContext& context, uint16_t key_code) { context.graphics.GraphicsKeyHandler(key_code); }

const std::array<ModeEntry, 8> ModeTable = {{
    {kSoundToolStatus, kSoundToolHelp, IgnoreKey, ClearWorkArea},
    {kGraphicsEditorStatus, kGraphicsHelp, GraphicsKeyHandler, GraphicsEnterHandler},
    {kRunningStatus, kNoCommandsHelp, IgnoreKey, ClearWorkArea},
    {kRunningStatus, kDebugHelp, IgnoreKey, NoEnterAction},
    {kHaltedStatus, kDebugHelp, IgnoreKey, NoEnterAction},
    {kReadyStatus, kDebugHelp, IgnoreKey, ClearWorkArea},
    {kNeedDebugCodeStatus, kNoCommandsHelp, IgnoreKey, ClearWorkArea},
    {kNotCommunicatingStatus, kInactiveHelp, IgnoreKey, ClearWorkArea},
}};

OperatingMode DecodeStatus(BoardStatus status) {
  if (status & StatusSoundTool) return OperatingMode::kSoundTool;
  if (status & StatusGraphicsEditor) return OperatingMode::kGraphicsEditor;
  if (status & StatusRunning) return (status & StatusDebugCode) ? OperatingMode::kRunningDebug : OperatingMode::kRunning;
  if (status & StatusHalted) return OperatingMode::kHalted;
  if (status & StatusDebugCode) return OperatingMode::kReady;
  return OperatingMode::kNeedDebugCode;
}

}  // namespace shell
