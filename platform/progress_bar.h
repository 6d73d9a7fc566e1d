// The progress of long work as a bar on standard error, for a session
// without a terminal whose standard error is one:
//   DEMO.PRG [##########----------]  50%  2560/5120 bytes
//   directory  123 entries                       (work of no known total)
// redrawn in place (carriage return) when the percentage (or the count) moves,
// and left standing with a line end when the work is over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/pc/progress.h"
#include "platform/pc/progress_text.h"

namespace platform {

// One line of the bar, without the carriage return.
ProgressText ProgressBarLine(std::string_view what, uint32_t done, uint32_t total,
                            std::string_view unit = "bytes");

class ProgressBar final : public ProgressListener {
 public:
  explicit ProgressBar(std::FILE* stream) : stream_(stream) {}

  void Progress(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) override;
  void ProgressEnded() override;

 private:
  std::FILE* stream_;
  int64_t shown_ = -1;  // the percentage or count shown; none yet
};

}  // namespace platform
