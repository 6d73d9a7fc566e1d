/*
 * Raises real signals in the test process and looks at the pipe through poll() and Take(). raise()
 * returns only after the handler has run, so the byte is already there for the next line.
 */
#include "platform/host/signal_pipe.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace platform {
namespace {

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  // A zero timeout makes this a check, not a wait.
  return poll(&entry, 1, 0) == 1;
}

void Ignore(int) {}

TEST(SignalPipe, CaughtSignalsWaitOnThePipeInOrder) {
  SignalPipe signals({SIGUSR1, SIGUSR2});
  ASSERT_TRUE(signals.ok());
  EXPECT_FALSE(Readable(signals.fd()));
  raise(SIGUSR2);
  raise(SIGUSR1);
  EXPECT_TRUE(Readable(signals.fd()));
  EXPECT_EQ(signals.Take(), SIGUSR2);
  EXPECT_EQ(signals.Take(), SIGUSR1);
  EXPECT_EQ(signals.Take(), 0);
  EXPECT_FALSE(Readable(signals.fd()));
}

TEST(SignalPipe, ThePreviousHandlersComeBack) {
  struct sigaction before {};
  before.sa_handler = &Ignore;
  sigemptyset(&before.sa_mask);
  // A known handler goes in first, so that its return can be told from the default.
  sigaction(SIGUSR1, &before, nullptr);
  {
    SignalPipe signals({SIGUSR1});
    struct sigaction during {};
    sigaction(SIGUSR1, nullptr, &during);
    EXPECT_NE(during.sa_handler, &Ignore);
  }
  struct sigaction after {};
  sigaction(SIGUSR1, nullptr, &after);
  EXPECT_EQ(after.sa_handler, &Ignore);
  // Leaves later tests in this process without the Ignore handler.
  signal(SIGUSR1, SIG_DFL);
}

}  // namespace
}  // namespace platform
