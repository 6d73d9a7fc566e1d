// The progress of long work in the terminal's title, so that the 80x25 screen
// stays exactly as it is. Only where the terminal keeps a stack of titles (an
// xterm-like one, terminfo's XT): the user's title is pushed when the work
// begins and popped when it ends, and at the latest when quiv ends. Other
// terminals show nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/pc/progress.h"
#include "platform/pc/progress_text.h"

namespace platform {

// The title for `done` of `total` bytes of `what`.
ProgressText ProgressTitle(std::string_view what, uint32_t done, uint32_t total, std::string_view unit = "bytes");

class TerminalTitle final : public ProgressListener {
 public:
  // `stream`: the terminal's output. Asks terminfo at the first report, when
  // the program has taken the screen.
  explicit TerminalTitle(std::FILE* stream) : stream_(stream) {}

  void Progress(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) override;
  void ProgressEnded() override;
  // quiv ends: the user's title back, if it was pushed.
  void Close() { ProgressEnded(); }

 private:
  bool Supported();

  std::FILE* stream_;
  enum class Support : uint8_t { kUnknown, kYes, kNo } support_ = Support::kUnknown;
  bool pushed_ = false;
  int64_t shown_ = -1;  // the percentage or count shown; none yet
};

}  // namespace platform
