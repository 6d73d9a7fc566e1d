/*
 * Sets up one of two kinds of line and then treats both through peer_. OpenPty makes the master
 * itself the peer, while Listen leaves peer_ at -1 until Accept takes a client. Whether master_ is
 * open decides which kind is in use, so an object is set up with one of the two calls, not both.
 */
#include "board/program/far_end.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>

#include <cstdio>
#include <cstdlib>

namespace board_program {

const char* FarEnd::OpenPty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) Fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("grantpt/unlockpt");
  // Raw, so that the line discipline never echoes or translates the bytes
  // before the PC side sets its own mode.
  termios mode{};
  if (tcgetattr(master_, &mode) != 0) Fail("tcgetattr");
  cfmakeraw(&mode);
  mode.c_cflag |= CSTOPB | CLOCAL | CREAD;
  cfsetispeed(&mode, B9600);
  cfsetospeed(&mode, B9600);
  if (tcsetattr(master_, TCSANOW, &mode) != 0) Fail("tcsetattr");
  if (!SetNonBlocking(master_)) Fail("fcntl");
  const char* name = ptsname(master_);
  if (name == nullptr) Fail("ptsname");
  std::printf("quiv-board: serving on %s\n", name);
  std::fflush(stdout);
  peer_ = master_;
  return name;
}

void FarEnd::Listen(uint16_t port) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Fail("socket");
  const int yes = 1;
  // Lets a restarted program bind its port again while connections of the previous run are still
  // in TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    Fail("bind");
  }
  if (listen(listener_, 1) != 0) Fail("listen");
  // With port 0 the system picks the port, so the bound address is read back before it is printed.
  socklen_t length = sizeof address;
  if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("getsockname");
  }
  std::printf("quiv-board: listening on 127.0.0.1:%u\n", unsigned{ntohs(address.sin_port)});
  std::fflush(stdout);
}

void FarEnd::Write(uint8_t byte) {
  if (peer_ < 0 || hung_up_) return;
  const ssize_t written =
      master_ >= 0 ? write(peer_, &byte, 1) : send(peer_, &byte, 1, MSG_NOSIGNAL);
  // A full buffer drops this byte and keeps the peer; other errors mean that it has gone.
  if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) GoneAway();
}

void FarEnd::Accept() {
  // Non-blocking, since ReadAll reads until EAGAIN and would otherwise stall the serving loop.
  peer_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (peer_ < 0) return;
  const int yes = 1;
  setsockopt(peer_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// A pty stays open because its far end can be opened again. A client's descriptor is of no more
// use, and peer_ at -1 sends WaitOn back to the listener.
void FarEnd::GoneAway() {
  if (master_ >= 0) {
    hung_up_ = true;
  } else {
    close(peer_);
    peer_ = -1;
  }
}

}  // namespace board_program
