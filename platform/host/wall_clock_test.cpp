#include "platform/host/wall_clock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "platform/pc/dos.h"
#include "platform/host/signal_pipe.h"

namespace platform {
namespace {

// A pipe standing for the terminal or a serial device. Its byte is written
// before the wait, so no test here depends on how long anything takes.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int read_end() const { return fds_[0]; }
  void Put(char byte) { EXPECT_EQ(write(fds_[1], &byte, 1), 1); }
  char Get() {
    char byte = 0;
    EXPECT_EQ(read(fds_[0], &byte, 1), 1);
    return byte;
  }

 private:
  int fds_[2] = {-1, -1};
};

struct Reader {
  static void Ready(void* self, short events) {
    auto* reader = static_cast<Reader*>(self);
    ++reader->calls;
    reader->events = events;
    reader->byte = reader->pipe->Get();
  }
  Pipe* pipe;
  int calls = 0;
  short events = 0;
  char byte = 0;
};

TEST(WallClock, InputEndsTheSleepAndGoesToItsOwner) {
  WallClock clock;
  Pipe quiet;
  Pipe busy;
  Reader quiet_reader{&quiet};
  Reader busy_reader{&busy};
  ASSERT_TRUE(clock.AddInput(quiet.read_end(), &Reader::Ready, &quiet_reader));
  ASSERT_TRUE(clock.AddInput(busy.read_end(), &Reader::Ready, &busy_reader));
  busy.Put('k');
  clock.SleepUntil(kNever);
  EXPECT_EQ(busy_reader.calls, 1);
  EXPECT_EQ(busy_reader.byte, 'k');
  EXPECT_NE(busy_reader.events & POLLIN, 0);
  EXPECT_EQ(quiet_reader.calls, 0);

  clock.RemoveInput(busy.read_end());
  busy.Put('x');
  quiet.Put('q');
  clock.SleepUntil(kNever);
  EXPECT_EQ(busy_reader.calls, 1);
  EXPECT_EQ(quiet_reader.byte, 'q');
}

// Takes the signal that the pipe holds when the wait hands the pipe over.
struct SignalWatch {
  static void Ready(void* self, short) {
    auto* watch = static_cast<SignalWatch*>(self);
    watch->taken = watch->signals->Take();
  }
  SignalPipe* signals;
  int taken = 0;
};

TEST(WallClock, ASignalJustBeforeTheWaitWakesIt) {
  WallClock clock;
  SignalPipe signals({SIGUSR1});
  SignalWatch watch{&signals};
  clock.AddInput(signals.fd(), &SignalWatch::Ready, &watch);
  raise(SIGUSR1);
  clock.SleepUntil(kNever);
  EXPECT_EQ(watch.taken, SIGUSR1);
}

TEST(WallClock, ASignalInputIsLetInByTheWaitAloneAndWakesIt) {
  WallClock clock;
  SignalPipe signals({SIGUSR2});
  SignalWatch watch{&signals};
  clock.AddSignalInput(signals.fd(), &SignalWatch::Ready, &watch, signals.caught());
  // While the PC runs the signal waits; the wait lets it in, and it ends the wait.
  raise(SIGUSR2);
  EXPECT_EQ(signals.Take(), 0);
  clock.SleepUntil(kNever);
  EXPECT_EQ(watch.taken, SIGUSR2);

  clock.RemoveInput(signals.fd());
  raise(SIGUSR2);
  EXPECT_EQ(signals.Take(), SIGUSR2) << "let in again once the input is gone";
}

TEST(WallClock, AnInputMayEndTheProgramFromTheWait) {
  WallClock clock;
  Pipe pipe;
  clock.AddInput(pipe.read_end(), [](void*, short) { throw ProgramTerminated{129}; }, nullptr);
  pipe.Put('x');
  try {
    clock.SleepUntil(kNever);
    FAIL() << "the wait went on";
  } catch (const ProgramTerminated& end) {
    EXPECT_EQ(end.exit_code, 129);
  }
}

TEST(WallClock, TheHookSeesEachWaitBeforeItBegins) {
  WallClock clock;
  struct Hook {
    static void Before(void* self, Nanos now, Nanos due) {
      auto* hook = static_cast<Hook*>(self);
      ++hook->calls;
      hook->now = now;
      hook->due = due;
    }
    int calls = 0;
    Nanos now = -1;
    Nanos due = -1;
  } hook;
  clock.AddBeforeSleep(&Hook::Before, &hook);
  const Nanos start = clock.Now();
  clock.SleepUntil(start);  // already due: returns at once
  EXPECT_EQ(hook.calls, 1);
  EXPECT_GE(hook.now, start);
  EXPECT_EQ(hook.due, start);
  EXPECT_GE(clock.Now(), start);
  EXPECT_FALSE(clock.IsVirtual());
}

TEST(WallClock, AHeldInputIsLeftOutOfTheWaitsAndHandedOverAtItsTime) {
  WallClock clock;
  Pipe held;
  Pipe other;
  Reader held_reader{&held};
  Reader other_reader{&other};
  ASSERT_TRUE(clock.AddInput(held.read_end(), &Reader::Ready, &held_reader));
  ASSERT_TRUE(clock.AddInput(other.read_end(), &Reader::Ready, &other_reader));
  held.Put('h');
  const Nanos until = clock.Now() + 2 * kMillisecond;
  clock.HoldInput(held.read_end(), until);
  other.Put('o');
  clock.SleepUntil(kNever);
  EXPECT_EQ(other_reader.calls, 1);
  EXPECT_EQ(held_reader.calls, 0) << "readable, but held back";

  // Nothing else wakes the wait: the held input's time does, and its owner reads.
  clock.SleepUntil(kNever);
  EXPECT_EQ(held_reader.calls, 1);
  EXPECT_EQ(held_reader.byte, 'h');
  EXPECT_NE(held_reader.events & POLLIN, 0);
  EXPECT_GE(clock.woke_at(), until);
}

// The wall as a test sets it.
Nanos g_wall = 0;
Nanos TestWall() { return g_wall; }

// The process stops for 5 s just as input comes in: the input is taken at the
// PC's time from before the stop, and the PC's time goes on from there.
TEST(WallClock, AfterAStallTheTimeResumesWhereItStopped) {
  g_wall = 1'000 * kSecond;
  WallClock clock(&TestWall);
  g_wall += 20 * kMillisecond;
  EXPECT_EQ(clock.Now(), 20 * kMillisecond);
  Pipe device;
  device.Put('A');
  struct Stalled {
    static void Ready(void* self, short) {
      auto* stalled = static_cast<Stalled*>(self);
      stalled->device->Get();
      g_wall += 5 * kSecond;
      stalled->taken_at = stalled->clock->Now();
    }
    Pipe* device;
    WallClock* clock;
    Nanos taken_at = -1;
  } stalled{&device, &clock};
  ASSERT_TRUE(clock.AddInput(device.read_end(), &Stalled::Ready, &stalled));
  clock.SleepUntil(30 * kMillisecond);
  EXPECT_EQ(stalled.taken_at, 20 * kMillisecond);
  g_wall += 3 * kMillisecond;
  EXPECT_EQ(clock.Now(), 23 * kMillisecond);
}

TEST(WallClock, AnInputLookedAtAtMostSoOftenWaitsOutTheShortSleepsInBetween) {
  WallClock clock;
  Pipe keyboard;
  Reader reader{&keyboard};
  ASSERT_TRUE(clock.AddInput(keyboard.read_end(), &Reader::Ready, &reader, kSecond));
  keyboard.Put('a');
  keyboard.Put('b');
  clock.SleepUntil(clock.Now() + kMillisecond);
  EXPECT_EQ(reader.calls, 1) << "not looked at yet: the first short sleep looks";
  clock.SleepUntil(clock.Now() + kMillisecond);
  EXPECT_EQ(reader.calls, 1) << "looked at a moment ago: a short sleep leaves it out";
  clock.SleepUntil(kNever);
  EXPECT_EQ(reader.calls, 2) << "a long sleep always looks";
  EXPECT_EQ(reader.byte, 'b');
}

TEST(WallClock, InputPlacesAreFixed) {
  WallClock clock;
  for (int i = 0; i < WallClock::kMaxInputs; ++i) {
    EXPECT_TRUE(clock.AddInput(100 + i, [](void*, short) {}, nullptr));
  }
  EXPECT_FALSE(clock.AddInput(200, [](void*, short) {}, nullptr));
  clock.RemoveInput(103);
  EXPECT_TRUE(clock.AddInput(200, [](void*, short) {}, nullptr));
}

}  // namespace
}  // namespace platform
