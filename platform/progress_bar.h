// The progress of long work as a bar on standard error, for a session
// without a terminal whose standard error is one:
//   DEMO.PRG [##########----------]  50%  2560/5120 bytes
// redrawn in place (carriage return) when the percentage moves, and left
// standing with a line end when the work is over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/pc/progress.h"

namespace platform {

// One line of the bar, without the carriage return.
std::string ProgressBarLine(std::string_view what, uint32_t done, uint32_t total);

class ProgressBar final : public ProgressListener {
 public:
  explicit ProgressBar(std::FILE* stream) : stream_(stream) {}

  void Progress(std::string_view what, uint32_t done, uint32_t total) override;
  void ProgressEnded() override;

 private:
  std::FILE* stream_;
  int shown_percent_ = -1;  // none shown yet
};

}  // namespace platform
