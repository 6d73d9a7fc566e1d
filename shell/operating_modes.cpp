/*
 * Maps a board status to an operating mode and gives each mode its texts and handlers.
 * DecodeStatus turns the status bits into a mode, and that mode's number picks the row of
 * ModeTable to show and call. The handlers keep no state of their own: they work on the debugger,
 * graphics editor and screen that the ModeContext refers to.
 */
#include "shell/operating_modes.h"

#include <cstddef>
#include <string_view>

#include "console/main_screen.h"
#include "console/screen_layout.h"

namespace shell {
namespace {

constexpr char kSoundToolStatus[] = "In sound tool.                     ";
constexpr char kGraphicsEditorStatus[] = "In Graphics editor.                ";
constexpr char kRunningStatus[] = "Running a program, in execution.   ";
constexpr char kHaltedStatus[] = "Halted during program execution.   ";
constexpr char kReadyStatus[] = "Ready to load a program or utility.";
constexpr char kNeedDebugCodeStatus[] = "Need to load debug code with F1.   ";
constexpr char kNotCommunicatingStatus[] = "Not communicating.  Need power?    ";

// The adjacent literals join into one string of 160 characters; each literal is one 80-column row,
// so moving text across the break shifts it on the screen.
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

// Each status text fills its field on row 22 exactly, so it covers the one before.
constexpr std::size_t kStatusSize = console::kStatusText.width + 1;
// sizeof counts the terminating NUL, so a 35-character text measures 36; a text edited to another
// length stops the build.
static_assert(sizeof kSoundToolStatus == kStatusSize && sizeof kGraphicsEditorStatus == kStatusSize &&
              sizeof kRunningStatus == kStatusSize && sizeof kHaltedStatus == kStatusSize &&
              sizeof kReadyStatus == kStatusSize && sizeof kNeedDebugCodeStatus == kStatusSize &&
              sizeof kNotCommunicatingStatus == kStatusSize);
// A help text fills both help rows, or the first one.
constexpr std::size_t kHelpRowSize = console::kHelpArea.width;
static_assert(sizeof kSoundToolHelp == 2 * kHelpRowSize + 1 && sizeof kGraphicsHelp == 2 * kHelpRowSize + 1 &&
              sizeof kDebugHelp == 2 * kHelpRowSize + 1);
static_assert(sizeof kNoCommandsHelp == kHelpRowSize + 1 && sizeof kInactiveHelp == kHelpRowSize + 1);

}  // namespace

// The main loop has already read the key and offered it to the function keys, so returning here
// discards it.
void IgnoreKey(ModeContext&, uint16_t) {}

void NoEnterAction(ModeContext&) {}

// A debug line typed so far goes with the work area: what a debug mode entered
// later runs on Enter is only what its command row shows.
void ClearWorkArea(ModeContext& context) {
  console::ClearWorkArea(context.screen);
  context.debugger.DropTypedLine();
}

void DebugKeyHandler(ModeContext& context, uint16_t key_code) { context.debugger.DebugKeyHandler(key_code); }

void ReadyEnterHandler(ModeContext& context) { context.debugger.ReadyEnterHandler(); }

void HaltedCheck(ModeContext& context) { context.debugger.HaltedCheck(); }

void GraphicsEnterHandler(ModeContext& context) {
  // This mode does not enter through ClearWorkArea above, so the typed debug line has to be
  // dropped here too.
  context.debugger.DropTypedLine();
  context.graphics.GraphicsEnterHandler();
}

void GraphicsKeyHandler(ModeContext& context, uint16_t key_code) { context.graphics.GraphicsKeyHandler(key_code); }

// The rows must stay in the order of OperatingMode: EntryOf indexes by the enum's value, and
// ShownMode turns a row number back into a mode. The two running rows share a status text and
// differ in help and handlers. The halted row names HaltedCheck twice, for entering and for
// staying; the other rows keep the default NoStayAction.
const std::array<ModeEntry, 8> ModeTable = {{
    {kSoundToolStatus, kSoundToolHelp, IgnoreKey, ClearWorkArea},
    {kGraphicsEditorStatus, kGraphicsHelp, GraphicsKeyHandler, GraphicsEnterHandler},
    {kRunningStatus, kNoCommandsHelp, IgnoreKey, ClearWorkArea},
    {kRunningStatus, kDebugHelp, DebugKeyHandler, NoEnterAction},
    {kHaltedStatus, kDebugHelp, DebugKeyHandler, HaltedCheck, HaltedCheck},
    {kReadyStatus, kDebugHelp, DebugKeyHandler, ReadyEnterHandler},
    {kNeedDebugCodeStatus, kNoCommandsHelp, IgnoreKey, ClearWorkArea},
    {kNotCommunicatingStatus, kInactiveHelp, IgnoreKey, ClearWorkArea},
}};

// The first matching test wins, so the order sets the priority: halted with debug code loaded
// gives kHalted, not kReady.
OperatingMode DecodeStatus(BoardStatus status) {
  if (status & StatusSoundTool) return OperatingMode::kSoundTool;
  if (status & StatusGraphicsEditor) return OperatingMode::kGraphicsEditor;
  if (status & StatusRunning) return (status & StatusDebugCode) ? OperatingMode::kRunningDebug : OperatingMode::kRunning;
  if (status & StatusHalted) return OperatingMode::kHalted;
  if (status & StatusDebugCode) return OperatingMode::kReady;
  return OperatingMode::kNeedDebugCode;
}

}  // namespace shell
