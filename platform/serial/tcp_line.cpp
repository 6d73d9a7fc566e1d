/*
 * Resolves a host once into a small table of copied addresses, then makes non-blocking connections
 * from it and hands each descriptor to the base class, which does the reading, writing and retry
 * timing. Open() must come first, since Reopen() does nothing while the table is empty. The
 * position in the table carries over between attempts, so a failure continues with the next
 * address.
 */
#include "platform/serial/tcp_line.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

bool MakeNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

// Detach() has to run here: it needs Release(), and this override is gone once the base destructor
// runs.
TcpLine::~TcpLine() { Detach(); }

OpenResult TcpLine::Open(std::string_view host, uint16_t port) {
  std::array<char, 256> name{};
  // At most 255 characters fit, which leaves the zeroed array's last byte as the terminator
  // getaddrinfo() needs.
  if (host.size() >= name.size()) return {false, "host name too long"};
  host.copy(name.data(), host.size());
  std::array<char, 8> service{};
  std::snprintf(service.data(), service.size(), "%u", unsigned{port});

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int error = getaddrinfo(name.data(), service.data(), &hints, &found);
  if (error != 0) {
    return {false, error == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(error)};
  }
  address_count_ = 0;
  for (const addrinfo* a = found; a != nullptr && address_count_ < kMaxAddresses; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Address& address = addresses_[address_count_++];
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
  }
  freeaddrinfo(found);
  if (address_count_ == 0) return {false, "no address for the host"};
  next_address_ = 0;
  Reopen();
  return {true, {}};
}

// Steps to the next address before trying one, so a later failure resumes after it. With two
// addresses, the index goes 0, 1, 0, and the return to 0 ends the round with the line down.
void TcpLine::Reopen() {
  if (address_count_ == 0) return;  // never opened
  do {
    const Address& address = addresses_[next_address_];
    next_address_ = (next_address_ + 1) % address_count_;
    const int fd = socket(address.storage.ss_family, SOCK_STREAM, 0);
    if (fd < 0) continue;
    const int yes = 1;
    // Each byte goes as the UART shifts it out, not when a segment fills.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
#ifdef SO_NOSIGPIPE
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &yes, sizeof yes);
#endif
    if (MakeNonBlocking(fd)) {
      const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length);
      // EINTR: the connection goes on being made, as with EINPROGRESS.
      if (result == 0 || errno == EINPROGRESS || errno == EINTR) {
        // From here the base class owns the descriptor, even if Attach() fails, so it must not be
        // closed below.
        Attach(fd, Kind::kSocket, result != 0);
        return;
      }
    }
    close(fd);
  } while (next_address_ != 0);
}

std::string_view TcpLine::AwaitConnection(Nanos limit) {
  const Nanos deadline = clock().Now() + limit;
  int error = 0;
  while (up()) {
    const Nanos left = deadline - clock().Now();
    pollfd wait{fd(), POLLOUT, 0};
    // Rounded up to whole milliseconds: 1 ns left waits 1 ms, where rounding down would give up
    // before the limit.
    const int ready = left <= 0 ? 0 : poll(&wait, 1, static_cast<int>((left + kMillisecond - 1) / kMillisecond));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return "no answer yet";
    socklen_t length = sizeof error;
    if (getsockopt(fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) return {};
    // As the line would have found it: down, and tried again later.
    Fail(clock().Now());
    if (!MoreToTryAtOnce()) break;
    Reopen();
  }
  // No error is recorded when no descriptor was ever attached, so the loop never ran.
  return error != 0 ? std::string_view(std::strerror(error)) : std::string_view("cannot connect");
}

void TcpLine::Release(int fd) { close(fd); }

}  // namespace platform
