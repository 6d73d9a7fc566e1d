#include "platform/terminal/terminal_title.h"


#include <curses.h>
#include <term.h>  // last: it defines a macro for every capability name

namespace platform {
namespace {

// xterm's window operations: push and pop the window title, and OSC 2 to set it.
constexpr char kPushTitle[] = "\x1b[22;2t";
constexpr char kPopTitle[] = "\x1b[23;2t";
constexpr std::size_t kLongestName = 48;

}  // namespace

ProgressText ProgressTitle(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) {
  ProgressText title;
  title.Append("quiv: ");
  // Inside the title's sequence a control character would end it early.
  title.AppendName(what, kLongestName);
  const int unit_length = static_cast<int>(unit.size());
  if (total == kOpenEnded) {
    title.AppendFormatted(" %u %.*s", static_cast<unsigned>(done), unit_length, unit.data());
  } else {
    title.AppendFormatted(" %d%% (%u/%u %.*s)", PercentOf(done, total), static_cast<unsigned>(done),
                          static_cast<unsigned>(total), unit_length, unit.data());
  }
  return title;
}

bool TerminalTitle::Supported() {
  if (support_ == Support::kUnknown) {
    char name[] = "XT";
    support_ = cur_term != nullptr && tigetflag(name) > 0 ? Support::kYes : Support::kNo;
  }
  return support_ == Support::kYes;
}

void TerminalTitle::Progress(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) {
  const int64_t shown = total == kOpenEnded ? done : PercentOf(done, total);
  if (shown == shown_ || !Supported()) return;
  shown_ = shown;
  if (!pushed_) {
    std::fputs(kPushTitle, stream_);
    pushed_ = true;
  }
  std::fprintf(stream_, "\x1b]2;%s\a", ProgressTitle(what, done, total, unit).c_str());
  std::fflush(stream_);
}

void TerminalTitle::ProgressEnded() {
  shown_ = -1;
  if (!pushed_) return;
  pushed_ = false;
  std::fputs(kPopTitle, stream_);
  std::fflush(stream_);
}

}  // namespace platform
