#include "platform/serial/stream_line.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace platform {
namespace {

bool NothingMoreNow(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// A bridge that went away must not end the program with SIGPIPE.
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;  // the socket has SO_NOSIGPIPE instead
#endif

}  // namespace

StreamLine::StreamLine(WallClock& clock) : SerialLine(true), clock_(clock) {
  clock_.AddBeforeSleep(&StreamLine::BeforeSleep, this);
}

StreamLine::~StreamLine() { clock_.RemoveBeforeSleep(this); }

void StreamLine::BeforeSleep(void* self, Nanos now, Nanos) {
  auto* line = static_cast<StreamLine*>(self);
  if (line->fd_ < 0 || line->connecting_ || line->pending_.empty()) return;
  if (!line->WritePending()) line->Fail(now);
}

void StreamLine::Configure(const LineSettings& settings) {
  settings_ = settings;
  character_time_ = settings.baud == 0 ? 0 : settings.CharacterTime();
  line_time_ = static_cast<Nanos>(kBurst) * character_time_;
  ApplySettings();
}

void StreamLine::Send(uint8_t byte, Nanos on_line) {
  if (fd_ < 0 && on_line >= retry_at_) {
    retry_at_ = on_line + kRetryInterval;
    Reopen();
  }
  if (fd_ < 0) return;  // silence: the byte is lost, as on a cable to nothing
  // A full ring loses the byte: the line has no flow control to hold it back.
  pending_.Push(byte);
  // No reply to a frame comes before its last byte has left, so the
  // descriptor is not looked at until then. A byte of a long run handed far
  // ahead of its slot moves nothing: what the board sends meanwhile must be
  // heard when it comes, in time for the flush that ends the run.
  if (on_line <= clock_.woke_at() + kFrameLeadCharacters * character_time_) {
    reply_not_before_ = on_line + character_time_;
    clock_.HoldInput(fd_, reply_not_before_);
  }
  bool finished = !connecting_;
  if (!finished && !FinishConnecting(finished)) {
    Fail(on_line);
    return;
  }
  const bool hold = write_runs_ && pending_.size() < kWriteRun;
  if (finished && !hold && !WritePending()) Fail(on_line);
}

Nanos StreamLine::NextArrival() const {
  return received_.empty() ? kNever : received_.front().time;
}

uint8_t StreamLine::TakeArrival() {
  if (received_.empty()) return 0;
  const Arrival arrival = received_.front();
  received_.Pop();
  last_taken_lost_before_ = arrival.lost_before;
  return arrival.byte;
}

void StreamLine::OnReady(void* self, short events) { static_cast<StreamLine*>(self)->Service(events); }

void StreamLine::Service(short events) {
  if (fd_ < 0) return;
  const Nanos now = clock_.woke_at();
  bool received = false;
  bool failed = (events & POLLNVAL) != 0;
  if (!failed && (events & (POLLIN | POLLHUP | POLLERR)) != 0) {
    // What arrived before a hang-up still counts: read it first.
    failed = !ReadAvailable(now, received);
  }
  // A hung-up terminal reads as "nothing waits"; its poll says it has gone.
  if (!failed && (events & (POLLHUP | POLLERR)) != 0) failed = true;
  if (!failed) {
    bool finished = !connecting_;
    failed = (!finished && !FinishConnecting(finished)) || (finished && !WritePending());
  }
  if (failed) Fail(now);
  if (received) NotifyArrivals();
}

bool StreamLine::ReadAvailable(Nanos now, bool& received) {
  std::array<uint8_t, 4096> buffer;  // filled by read() before use
  const Nanos arrived = now > reply_not_before_ ? now : reply_not_before_;
  AddLineTime();
  for (;;) {
    const ssize_t count = read(fd_, buffer.data(), buffer.size());
    if (count > 0) {
      for (ssize_t i = 0; i < count; ++i) received = Keep(buffer[i], arrived) || received;
      // Less than asked for: that was all there is for now.
      if (static_cast<std::size_t>(count) < buffer.size()) return true;
      continue;
    }
    if (count == 0) return kind_ == Kind::kTerminal;  // a socket's far end closed
    if (errno == EINTR) continue;
    if (NothingMoreNow(errno)) return true;
    return false;
  }
}

void StreamLine::AddLineTime() {
  const Nanos stalled = clock_.stalled();
  const Nanos wall = clock_.woke_at() + stalled;
  // While the process was stopped the far end went on at the line's rate: what
  // it sent meanwhile is the PC's to hear, as the transfer carries on.
  const Nanos most = static_cast<Nanos>(kBurst) * character_time_ + (stalled - stalled_counted_);
  line_time_ = std::min(line_time_ + std::max<Nanos>(wall - line_time_counted_at_, 0), most);
  line_time_counted_at_ = wall;
  stalled_counted_ = stalled;
}

bool StreamLine::Keep(uint8_t byte, Nanos arrived) {
  // Before a rate is set the UART takes nothing anyway.
  const bool carried = character_time_ == 0 || line_time_ >= character_time_;
  if (!carried || !received_.Push(Arrival{byte, losing_, arrived})) {
    losing_ = true;
    ++bytes_lost_;
    return false;
  }
  line_time_ -= character_time_;
  losing_ = false;
  return true;
}

bool StreamLine::WritePending() {
  while (!pending_.empty()) {
    const std::span<const uint8_t> run = pending_.FrontRun();
    const ssize_t written = kind_ == Kind::kSocket
                                ? send(fd_, run.data(), run.size(), kSendFlags)
                                : write(fd_, run.data(), run.size());
    if (written > 0) {
      pending_.Drop(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || NothingMoreNow(errno)) return true;  // full: the rest waits
    return false;
  }
  return true;
}

bool StreamLine::FinishConnecting(bool& finished) {
  finished = false;
  pollfd probe{fd_, POLLOUT, 0};
  if (poll(&probe, 1, 0) < 0) return errno == EINTR;
  if ((probe.revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return true;  // still under way
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  if ((probe.revents & (POLLERR | POLLHUP)) != 0) return false;
  connecting_ = false;
  finished = true;
  return true;
}

bool StreamLine::Attach(int fd, Kind kind, bool connecting) {
  fd_ = fd;
  kind_ = kind;
  connecting_ = connecting;
  line_time_ = static_cast<Nanos>(kBurst) * character_time_;
  line_time_counted_at_ = clock_.Now() + clock_.stalled();
  stalled_counted_ = clock_.stalled();
  if (!clock_.AddInput(fd_, &StreamLine::OnReady, this)) {
    Release(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void StreamLine::Detach() {
  if (fd_ < 0) return;
  clock_.RemoveInput(fd_);
  Release(fd_);
  fd_ = -1;
  connecting_ = false;
}

void StreamLine::Fail(Nanos now) {
  Detach();
  pending_.Clear();
  retry_at_ = MoreToTryAtOnce() ? now : now + kRetryInterval;
}

}  // namespace platform
