// Follows the board's status byte: polls it, confirms a new byte on two
// successive answers, and switches the operating mode with its status text,
// help text and enter handler.
#pragma once

#include <cstdint>

#include "link/board_protocol.h"
#include "shell/operating_modes.h"

namespace shell {

class StatusRefresh {
 public:
  StatusRefresh(board_link::BoardProtocol& protocol, ModeContext& context)
      : protocol_(protocol), context_(context) {}

  // One status poll; may rewrite the paging word, the status and help texts, and switch mode.
  void RefreshStatus();

  BoardStatus LastPolledStatus = 0;
  BoardStatus CurrentStatus = 0;
  OperatingMode CurrentMode = OperatingMode::kSoundTool;
  const ModeEntry* CurrentEntry = &EntryOf(OperatingMode::kNotCommunicating);

 private:
  void SwitchMode(OperatingMode mode);

  board_link::BoardProtocol& protocol_;
  ModeContext& context_;
  // The first mode decoded is always drawn, also when it is the mode CurrentMode starts at.
  bool mode_drawn_ = false;
};

}  // namespace shell
