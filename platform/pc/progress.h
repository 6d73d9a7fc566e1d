// The progress of long work (an upload, a download), reported by the program
// beside its screen for whoever shows it outside the 80x25 cells: the
// terminal's title, or a script's standard error. Like an emulator's status
// bar, it is no device of the PC: nothing listens unless the host asks, and
// the screen and the line are the same either way.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The total of work whose end is not known before it comes (a directory ended by its last entry).
inline constexpr uint32_t kOpenEnded = 0xFFFFFFFF;

class ProgressListener {
 public:
  // `done` of `total` `unit`s ("bytes", "entries") of the work named `what`
  // (a file name); `total` may be kOpenEnded.
  virtual void Progress(std::string_view what, uint32_t done, uint32_t total, std::string_view unit) = 0;
  // The work is over, done or not.
  virtual void ProgressEnded() = 0;

 protected:
  ~ProgressListener() = default;
};

class Progress {
 public:
  void SetListener(ProgressListener* listener) { listener_ = listener; }
  // Whether anyone listens: work worth a look of its own (a file's size) is
  // done only then.
  bool listened() const { return listener_ != nullptr; }
  void Report(std::string_view what, uint32_t done, uint32_t total, std::string_view unit = "bytes") {
    if (listener_ != nullptr) listener_->Progress(what, done, total, unit);
  }
  void End() {
    if (listener_ != nullptr) listener_->ProgressEnded();
  }

 private:
  ProgressListener* listener_ = nullptr;
};

}  // namespace platform
