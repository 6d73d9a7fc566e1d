#include "shell/status_refresh.h"

namespace shell {
namespace {

constexpr console::ScreenPos kPagingWordPos = console::Pos(22, 20);
constexpr console::ScreenPos kStatusTextPos = console::Pos(22, 44);
constexpr char kPagingEnabled[] = "enabled. ";
constexpr char kPagingDisabled[] = "disabled.";

}  // namespace

void StatusRefresh::RefreshStatus() {
  const board_link::BoardProtocol::Status poll = protocol_.PollStatus();
  OperatingMode mode = OperatingMode::kNotCommunicating;
  if (poll.answered) {
    if (poll.status != LastPolledStatus) {
      LastPolledStatus = poll.status;
      return;
    }
    CurrentStatus = poll.status;
    context_.screen.WriteString(kPagingWordPos, (poll.status & StatusPaging) ? kPagingEnabled : kPagingDisabled);
    mode = DecodeStatus(poll.status);
  }
  if (mode == CurrentMode && mode_drawn_) return;
  SwitchMode(mode);
}

void StatusRefresh::SwitchMode(OperatingMode mode) {
  mode_drawn_ = true;
  CurrentMode = mode;
  CurrentEntry = &EntryOf(mode);
  context_.screen.WriteString(kStatusTextPos, CurrentEntry->status_text);
  context_.screen.FillRect(console::Pos(0, 0), 80, 2, console::AttrNormal);
  context_.screen.WriteString(console::Pos(0, 0), CurrentEntry->help_text);
  CurrentEntry->enter_handler(context_);
}

}  // namespace shell
