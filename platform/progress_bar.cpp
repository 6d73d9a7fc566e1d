#include "platform/progress_bar.h"

#include <algorithm>

namespace platform {
namespace {

constexpr int kBarWidth = 20;
// A name longer than this shows its end, where the file's own name is.
constexpr std::size_t kLongestName = 32;

int PercentOf(uint32_t done, uint32_t total) {
  if (total == 0) return 100;
  return static_cast<int>(uint64_t{std::min(done, total)} * 100 / total);
}

}  // namespace

std::string ProgressBarLine(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) {
  std::string line;
  if (what.size() > kLongestName) line = "..." + std::string(what.substr(what.size() - kLongestName + 3));
  else line = what;
  // The name is the PC's, typed by the user or taken from a script: only its printable characters.
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  char figures[64];
  if (total == kOpenEnded) {
    std::snprintf(figures, sizeof figures, "  %u %.*s", static_cast<unsigned>(done), static_cast<int>(unit.size()),
                  unit.data());
    return line + figures;
  }
  const int percent = PercentOf(done, total);
  const int filled = percent * kBarWidth / 100;
  line += " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
  std::snprintf(figures, sizeof figures, "%3d%%  %u/%u %.*s", percent, static_cast<unsigned>(done),
                static_cast<unsigned>(total), static_cast<int>(unit.size()), unit.data());
  return line + figures;
}

void ProgressBar::Progress(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) {
  const int64_t shown = total == kOpenEnded ? done : PercentOf(done, total);
  if (shown == shown_) return;
  shown_ = shown;
  const std::string line = ProgressBarLine(what, done, total, unit);
  std::fprintf(stream_, "\r%s", line.c_str());
  std::fflush(stream_);
}

void ProgressBar::ProgressEnded() {
  if (shown_ < 0) return;
  shown_ = -1;
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

}  // namespace platform
