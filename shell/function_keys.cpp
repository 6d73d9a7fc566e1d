#include "shell/function_keys.h"

namespace shell {
namespace {

constexpr char kResetNeeded[] = "Nintendo reset needs to be pressed.";
constexpr char kCantLoadFile[] = "Can't load this file.";
constexpr char kNameFitsMoreThanOne[] = "More than one file has this name in different letter case.";

}  // namespace

bool FunctionKeys::Dispatch(uint16_t key_code) {
  for (const FunctionKey& key : FunctionKeyTable) {
    if (key.key_code == key_code) {
      (this->*key.handler)();
      return true;
    }
  }
  return false;
}

const char* FunctionKeys::LoadFailure(board_link::FileRecord record, const char* failure_text) {
  // Picking one of two files that differ only in case would load one the user did not mean.
  return files_.IsAmbiguous(record.path) ? kNameFitsMoreThanOne : failure_text;
}

bool FunctionKeys::LoadIntoProgramMemory(board_link::FileRecord record, const ProgramLoad& load) {
  debugger_.RestoreBreakpoints();
  if (!images_.UploadProgramImage(record)) {
    prompt_.ShowMessageAndWait(LoadFailure(record, load.failure_text));
    return false;
  }
  const board_link::BoardProtocol::Status polled = protocol_.PollStatus();
  if (polled.answered) {
    protocol_.SetStatus(static_cast<BoardStatus>(KeepStatusBits(polled.status) | load.bits));
    prompt_.ShowMessageAndWait(kResetNeeded);
    return true;
  }
  // Nothing is written to the board's status.
  prompt_.ShowMessageAndWait(load.failure_text);
  return false;
}

void FunctionKeys::LoadUtility(board_link::FileRecord record, const ProgramLoad& load) {
  screen_.SaveScreen();
  prompt_.ShowPrompt(load.progress_text);
  LoadIntoProgramMemory(record, load);
  screen_.RestoreScreen();
}

void FunctionKeys::LoadDebugMonitor() {
  LoadUtility(debug_monitor_.record(),
              {"Loading debugger, please wait...", StatusDebugCode, "Can't load the debugger."});
}

void FunctionKeys::LoadGraphicsEditor() {
  LoadUtility(graphics_editor_.record(), {"Loading graphics editor, please wait...", StatusGraphicsEditor,
                                          "Can't load the graphics program."});
}

void FunctionKeys::LoadSoundTool() {
  LoadUtility(sound_tool_.record(),
              {"Loading sound program, please wait...", StatusSoundTool, "Can't load the sound program."});
}

void FunctionKeys::LoadProgramFile() {
  screen_.SaveScreen();
  const console::FieldAnswer name = prompt_.ReadFileName();
  // Esc and an empty answer alike load nothing and say nothing.
  if (name.accepted && name.length != 0) {
    prompt_.ShowPrompt("Loading program memory, please wait...");
    if (LoadIntoProgramMemory(board_link::AsFileRecord(prompt_.FileNameField),
                              {nullptr, static_cast<BoardStatus>(StatusRunning | StatusHalted), kCantLoadFile})) {
      symbol_files_.LoadBeside(prompt_.FileNameField.buffer.data());
    }
  }
  screen_.RestoreScreen();
}

void FunctionKeys::LoadVideoFile() {
  screen_.SaveScreen();
  const console::FieldAnswer name = prompt_.ReadFileName();
  if (name.accepted && name.length != 0) {
    prompt_.ShowPrompt("Loading video memory, please wait...");
    // The status is neither read nor written, and success shows nothing.
    const board_link::FileRecord record = board_link::AsFileRecord(prompt_.FileNameField);
    if (!images_.UploadVideoImage(record)) prompt_.ShowMessageAndWait(LoadFailure(record, kCantLoadFile));
  }
  screen_.RestoreScreen();
}

void FunctionKeys::TogglePaging() {
  // The other bank takes the processor's addresses where the breakpoints stand.
  debugger_.RestoreBreakpoints();
  // The last confirmed status, not a fresh poll: two presses before the board's
  // new status is confirmed send the same frames twice.
  const BoardStatus status = status_.CurrentStatus;
  protocol_.SendPaging((status & StatusPaging) == 0);
  protocol_.SetStatus(static_cast<BoardStatus>(status ^ StatusPaging));
}

}  // namespace shell
