// The far end of the board's cable, as quiv-board serves it: the master side
// of a pseudo-terminal, or a TCP client behind a listening socket.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "board/game_console/board_memory.h"
#include "board/program/system_calls.h"

namespace board_program {

class FarEnd {
 public:
  // Opens the pseudo-terminal and prints where it is; returns its path.
  const char* OpenPty();
  // Listens on 127.0.0.1:port and prints the port it got.
  void Listen(uint16_t port);

  // The descriptor and events to wait on now, or false when the line can only
  // be looked at again after a while (a pty whose far end is closed reports a
  // hang-up at once and for as long as it stays closed).
  bool WaitOn(pollfd& wait) const {
    if (master_ >= 0) {
      if (hung_up_) return false;
      wait = {master_, POLLIN, 0};
    } else {
      wait = {peer_ >= 0 ? peer_ : listener_, POLLIN, 0};
    }
    return true;
  }

  // After the wait: takes what came in, and whoever connected or went away.
  template <typename Deliver>
  void Service(const pollfd& waited, bool was_waited, Deliver deliver) {
    if (master_ >= 0 && hung_up_) {
      pollfd probe{master_, POLLIN, 0};
      if (poll(&probe, 1, 0) < 0 || (probe.revents & POLLHUP) != 0) return;
      hung_up_ = false;
    }
    if (!was_waited || waited.revents == 0) return;
    if (waited.fd == listener_) {
      Accept();
      return;
    }
    ReadAll(deliver);
  }

  // A byte for the far end; lost when nobody is there or the far end does not
  // read (the real line has no flow control either).
  void Write(uint8_t byte);

 private:
  void Accept();

  template <typename Deliver>
  void ReadAll(Deliver deliver) {
    uint8_t buffer[256];
    for (;;) {
      const ssize_t count = read(peer_, buffer, sizeof buffer);
      if (count > 0) {
        const board::Nanos now = MonotonicNow();
        for (ssize_t i = 0; i < count; ++i) deliver(buffer[i], now);
        continue;
      }
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      GoneAway();  // end of file, or EIO from a pty without a slave
      return;
    }
  }

  void GoneAway();

  int master_ = -1;
  int listener_ = -1;
  int peer_ = -1;  // where bytes come from and go to: the master, or the client
  bool hung_up_ = false;
};

}  // namespace board_program
