/*
 * Turns each status poll into what the screen shows. An answered poll that differs from the one
 * before is only remembered; one that agrees yields a mode, and an unanswered poll means
 * kNotCommunicating at once. RefreshStatus then runs the stay handler or lets SwitchMode redraw
 * and run the enter handler.
 */
#include "shell/status_refresh.h"

#include "console/screen_layout.h"

namespace shell {
namespace {

constexpr char kPagingEnabled[] = "enabled. ";
constexpr char kPagingDisabled[] = "disabled.";
// Both words are equally wide, so either one fully overwrites the other; the + 1 is the
// terminating zero.
static_assert(sizeof kPagingEnabled == console::kPagingWord.width + 1 && sizeof kPagingDisabled == sizeof kPagingEnabled);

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
    context_.screen.WriteString(console::kPagingWord.top_left, (poll.status & StatusPaging) ? kPagingEnabled : kPagingDisabled);
    mode = DecodeStatus(poll.status);
  }
  if (mode == CurrentMode && mode_drawn_) {
    CurrentEntry->stay_handler(context_);
    return;
  }
  SwitchMode(mode);
}

void StatusRefresh::SwitchMode(OperatingMode mode) {
  mode_drawn_ = true;
  CurrentMode = mode;
  CurrentEntry = &EntryOf(mode);
  context_.screen.WriteString(console::kStatusText.top_left, CurrentEntry->status_text);
  // Blanked first, since a shorter help text would leave the end of the old one standing.
  context_.screen.FillRect(console::kHelpArea, console::AttrNormal);
  context_.screen.WriteString(console::kHelpArea.top_left, CurrentEntry->help_text);
  CurrentEntry->enter_handler(context_);
}

}  // namespace shell
