#include "platform/progress_bar.h"


namespace platform {
namespace {

constexpr int kBarWidth = 20;
constexpr std::size_t kLongestName = 32;

}  // namespace

ProgressText ProgressBarLine(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) {
  ProgressText line;
  line.AppendName(what, kLongestName);
  const int unit_length = static_cast<int>(unit.size());
  if (total == kOpenEnded) {
    line.AppendFormatted("  %u %.*s", static_cast<unsigned>(done), unit_length, unit.data());
    return line;
  }
  const int percent = PercentOf(done, total);
  const int filled = percent * kBarWidth / 100;
  line.Append(" [");
  line.Repeat('#', filled);
  line.Repeat('-', kBarWidth - filled);
  line.AppendFormatted("] %3d%%  %u/%u %.*s", percent, static_cast<unsigned>(done), static_cast<unsigned>(total),
                       unit_length, unit.data());
  return line;
}

void ProgressBar::Progress(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) {
  const int64_t shown = total == kOpenEnded ? done : PercentOf(done, total);
  if (shown == shown_) return;
  shown_ = shown;
  std::fprintf(stream_, "\r%s", ProgressBarLine(what, done, total, unit).c_str());
  std::fflush(stream_);
}

void ProgressBar::ProgressEnded() {
  if (shown_ < 0) return;
  shown_ = -1;
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

}  // namespace platform
