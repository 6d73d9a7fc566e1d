#include "platform/terminal/terminal_title.h"

#include <algorithm>

#include <curses.h>
#include <term.h>  // last: it defines a macro for every capability name

namespace platform {
namespace {

// xterm's window operations: push and pop the window title, and OSC 2 to set it.
constexpr char kPushTitle[] = "\x1b[22;2t";
constexpr char kPopTitle[] = "\x1b[23;2t";
constexpr std::size_t kLongestName = 48;

int PercentOf(uint32_t done, uint32_t total) {
  if (total == 0) return 100;
  return static_cast<int>(uint64_t{std::min(done, total)} * 100 / total);
}

}  // namespace

std::string ProgressTitle(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) {
  std::string name(what.size() > kLongestName ? what.substr(what.size() - kLongestName) : what);
  // Inside the title's sequence a control character would end it early.
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  const int unit_length = static_cast<int>(unit.size());
  char figures[64];
  if (total == kOpenEnded) {
    std::snprintf(figures, sizeof figures, " %u %.*s", static_cast<unsigned>(done), unit_length, unit.data());
  } else {
    std::snprintf(figures, sizeof figures, " %d%% (%u/%u %.*s)", PercentOf(done, total), static_cast<unsigned>(done),
                  static_cast<unsigned>(total), unit_length, unit.data());
  }
  return "quiv: " + name + figures;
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
