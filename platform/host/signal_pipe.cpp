/*
 * Carries signals from a handler into normal flow: the constructor opens the pipe and installs the
 * handlers, Handle() writes each signal's number, and Take() reads it back. The write end is also
 * kept in a global, which is set before the first handler goes in and cleared after the old
 * handlers are back.
 */
#include "platform/host/signal_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

volatile sig_atomic_t g_write_fd = -1;

// Non-blocking on both ends, so that a full pipe cannot hang the handler and an empty one cannot
// hang Take().
bool MakeNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

SignalPipe::SignalPipe(std::span<const int> signals) {
  int fds[2];
  if (pipe(fds) != 0) return;
  if (!MakeNonBlocking(fds[0]) || !MakeNonBlocking(fds[1])) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_write_fd = write_fd_;
  for (int signal_number : signals) {
    if (signal_count_ == kMaxSignals) break;
    struct sigaction action {};
    action.sa_handler = &SignalPipe::Handle;
    sigemptyset(&action.sa_mask);
    // Other system calls carry on; poll() returns early all the same.
    action.sa_flags = SA_RESTART;
    // Counted only on success, so the destructor restores just what was replaced.
    if (sigaction(signal_number, &action, &previous_[signal_count_]) == 0) {
      signals_[signal_count_++] = signal_number;
    }
  }
}

SignalPipe::~SignalPipe() {
  for (int i = 0; i < signal_count_; ++i) sigaction(signals_[i], &previous_[i], nullptr);
  if (read_fd_ < 0) return;
  g_write_fd = -1;
  close(read_fd_);
  close(write_fd_);
}

void SignalPipe::Handle(int signal_number) {
  // write() may change errno under the code that was interrupted.
  const int saved_errno = errno;
  const int fd = g_write_fd;
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds enough wake-ups; the byte may be dropped.
    [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

int SignalPipe::Take() {
  unsigned char byte = 0;
  if (read_fd_ < 0 || read(read_fd_, &byte, 1) != 1) return 0;
  return byte;
}

}  // namespace platform
