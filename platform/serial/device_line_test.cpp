#include "platform/serial/device_line.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/serial_test_rig.h"

namespace platform {
namespace {

using testing::PtyPair;
using testing::PumpUntil;
using testing::ReadBytes;
using testing::ReadWhatIsThere;
using testing::SessionOnPty;
using testing::TakeBytes;
using testing::WriteBytes;

constexpr LineSettings k9600_8N2{9600, 8, 2, Parity::kNone};

// Reads a device's termios through a descriptor of the test's own, opened
// before the line under test takes the device for itself.
class Observer {
 public:
  explicit Observer(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    EXPECT_GE(fd_, 0) << path;
  }
  ~Observer() {
    if (fd_ >= 0) close(fd_);
  }
  termios Read() const {
    termios mode{};
    EXPECT_EQ(tcgetattr(fd_, &mode), 0);
    return mode;
  }
  speed_t Speed() const {
    const termios mode = Read();
    return cfgetospeed(&mode);
  }

 private:
  int fd_;
};

struct CountingListener final : ArrivalListener {
  void ArrivalsChanged() override { ++calls; }
  int calls = 0;
};

TEST(DeviceLine, RunsTheDeviceRawAtTheUartsRateAndFrameWithoutFlowControl) {
  PtyPair pty;
  Observer observer(pty.slave_path());
  WallClock clock;
  DeviceLine line(clock);
  ASSERT_TRUE(line.Open(pty.slave_path()).ok);

  // As the UART tells it while a driver opens the port: no divisor yet, the
  // divisor with the power-on frame, then the frame.
  const speed_t as_found = observer.Speed();
  line.Configure(LineSettings{0, 5, 1, Parity::kNone});
  EXPECT_EQ(observer.Speed(), as_found);
  line.Configure(LineSettings{9600, 5, 1, Parity::kNone});
  line.Configure(k9600_8N2);
  EXPECT_EQ(line.last_error(), TtyError::kNone);

  const termios mode = observer.Read();
  EXPECT_EQ(cfgetospeed(&mode), B9600);
  EXPECT_EQ(cfgetispeed(&mode), B9600);
  EXPECT_EQ(mode.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_NE(mode.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(mode.c_cflag & PARENB, 0u);
  EXPECT_NE(mode.c_cflag & CLOCAL, 0u);
  EXPECT_NE(mode.c_cflag & CREAD, 0u);
  EXPECT_EQ(mode.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(mode.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(mode.c_cc[VMIN], 0);
  EXPECT_EQ(mode.c_cc[VTIME], 0);
}

// A pseudo-terminal keeps 8 bits without parity whatever it is told, so the
// frame is read from what the line asked for, and the rate from the device.
TEST(DeviceLine, EachRateAndFrameBecomesItsTermios) {
  struct Case {
    LineSettings line;
    speed_t speed;
    tcflag_t frame;  // CSIZE, CSTOPB, PARENB, PARODD and CMSPAR as asked
  };
  const Case cases[] = {
      {{9600, 8, 2, Parity::kNone}, B9600, CS8 | CSTOPB},
      {{115200, 8, 1, Parity::kNone}, B115200, CS8},
      {{19200, 7, 1, Parity::kEven}, B19200, CS7 | PARENB},
      {{1200, 7, 2, Parity::kOdd}, B1200, CS7 | CSTOPB | PARENB | PARODD},
      {{110, 5, 2, Parity::kNone}, B110, CS5 | CSTOPB},
      {{2400, 6, 1, Parity::kMark}, B2400, CS6 | PARENB | PARODD | CMSPAR},
      {{300, 8, 1, Parity::kSpace}, B300, CS8 | PARENB | CMSPAR},
  };
  constexpr tcflag_t kFrame = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  PtyPair pty;
  Observer observer(pty.slave_path());
  WallClock clock;
  DeviceLine line(clock);
  ASSERT_TRUE(line.Open(pty.slave_path()).ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.baud);
    line.Configure(c.line);
    EXPECT_EQ(line.last_error(), TtyError::kNone);
    EXPECT_EQ(line.tty().next().c_cflag & kFrame, c.frame);
    const termios mode = observer.Read();
    EXPECT_EQ(cfgetospeed(&mode), c.speed);
    EXPECT_EQ(cfgetispeed(&mode), c.speed);
  }

  // 115200 / 7: no device rate is near enough to name; the device keeps its rate.
  line.Configure(LineSettings{16457, 8, 2, Parity::kNone});
  EXPECT_EQ(line.last_error(), TtyError::kBaudUnsupported);
  EXPECT_EQ(observer.Speed(), B300);
}

TEST(DeviceLine, PutsTheSettingsAsFoundBackWhenLetGo) {
  PtyPair pty;
  Observer observer(pty.slave_path());
  termios before = observer.Read();
  // Something a raw line would change in each field.
  before.c_lflag |= ICANON | ECHO | ISIG;
  before.c_oflag |= OPOST;
  before.c_iflag |= ICRNL | IXON;
  cfsetspeed(&before, B1200);
  {
    const int fd = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &before), 0);
    close(fd);
  }
  before = observer.Read();
  {
    WallClock clock;
    DeviceLine line(clock);
    ASSERT_TRUE(line.Open(pty.slave_path()).ok);
    line.Configure(k9600_8N2);
    ASSERT_EQ(observer.Speed(), B9600);
  }
  const termios after = observer.Read();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), B1200);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

TEST(DeviceLine, CarriesBytesBothWaysAsTheyAre) {
  PtyPair pty;
  WallClock clock;
  DeviceLine line(clock);
  CountingListener listener;
  line.SetArrivalListener(&listener);
  ASSERT_TRUE(line.Open(pty.slave_path()).ok);
  line.Configure(k9600_8N2);
  EXPECT_EQ(line.NextArrival(), kNever);

  // Bytes a cooked terminal would translate, swallow or signal on.
  const std::vector<uint8_t> from_board = {0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0x00, 0xFF};
  const Nanos before = clock.Now();
  WriteBytes(pty.master(), from_board);
  ASSERT_TRUE(PumpUntil(clock, [&] { return line.NextArrival() != kNever; }));
  EXPECT_GE(line.NextArrival(), before);
  EXPECT_LE(line.NextArrival(), clock.Now());
  EXPECT_GE(listener.calls, 1);
  EXPECT_EQ(TakeBytes(clock, line, from_board.size()), from_board);
  EXPECT_EQ(line.NextArrival(), kNever);

  const std::vector<uint8_t> to_board = {';', 0x0D, 0x0A, 0x03, 0x00, 0xFF, 0x11};
  for (const uint8_t byte : to_board) line.Send(byte, clock.Now());
  EXPECT_EQ(ReadBytes(pty.master(), to_board.size()), to_board);
}

// A line on a pty at 9600 8N2 that writes the bytes sent between sleeps together.
struct LineWithRuns {
  LineWithRuns() {
    line.set_write_runs(true);
    ok = line.Open(pty.slave_path()).ok;
    line.Configure(k9600_8N2);
    // The PC has slept since the port was opened, as it has by its first
    // frame: how long the open took does not count.
    clock.SleepUntil(clock.Now());
  }
  PtyPair pty;
  WallClock clock;
  DeviceLine line{clock};
  bool ok = false;
};
constexpr Nanos kChar = k9600_8N2.CharacterTime();

TEST(DeviceLine, TheBytesSentBetweenTwoSleepsAreWrittenTogether) {
  LineWithRuns open;
  ASSERT_TRUE(open.ok);
  auto& [pty, clock, line, ok] = open;

  // A frame is held while the PC runs...
  line.Send(';', clock.Now() + kChar);
  line.Send(0x0D, clock.Now() + 2 * kChar);
  EXPECT_EQ(line.bytes_waiting_to_send(), 2u);
  // ...and written before it sleeps, however short the sleep.
  clock.SleepUntil(clock.Now());
  EXPECT_EQ(line.bytes_waiting_to_send(), 0u);
  EXPECT_EQ(ReadBytes(pty.master(), 2), (std::vector<uint8_t>{';', 0x0D}));

  // A long run is written whenever a whole run waits.
  std::vector<uint8_t> run(StreamLine::kWriteRun + 3);
  for (std::size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i);
  for (uint8_t byte : run) line.Send(byte, clock.Now());
  EXPECT_EQ(line.bytes_waiting_to_send(), 3u);
  clock.SleepUntil(clock.Now());
  EXPECT_EQ(ReadBytes(pty.master(), run.size()), run);
}

TEST(DeviceLine, AFarEndThatAnswersAtOnceIsHeardOneCharacterAfterTheFrameHasLeft) {
  LineWithRuns open;
  ASSERT_TRUE(open.ok);
  auto& [pty, clock, line, ok] = open;

  // A status poll whose last byte leaves the UART two character times from now.
  const Nanos last_leaves = clock.Now() + 2 * kChar;
  line.Send(';', last_leaves - kChar);
  line.Send(0x0D, last_leaves);
  clock.SleepUntil(clock.Now());
  ASSERT_EQ(ReadBytes(pty.master(), 2), (std::vector<uint8_t>{';', 0x0D}));
  WriteBytes(pty.master(), {0x42});  // a far end that answers before the frame could have left
  ASSERT_TRUE(PumpUntil(clock, [&] { return line.NextArrival() != kNever; }));
  EXPECT_GE(line.NextArrival(), last_leaves + kChar);
  EXPECT_GE(clock.woke_at(), last_leaves + kChar) << "the descriptor was looked at before a reply could be due";
  EXPECT_EQ(TakeBytes(clock, line, 1), (std::vector<uint8_t>{0x42}));
}

TEST(DeviceLine, WhatTheFarEndSendsWhileALongRunIsHandedAheadIsHeardWhenItComes) {
  LineWithRuns open;
  ASSERT_TRUE(open.ok);
  auto& [pty, clock, line, ok] = open;

  // A resynchronisation's zeros, handed to the line well ahead of their slots.
  constexpr std::size_t kRun = 50;
  const Nanos start = clock.Now();
  for (std::size_t i = 1; i <= kRun; ++i) line.Send(0x00, start + static_cast<Nanos>(i) * kChar);
  clock.SleepUntil(clock.Now());
  ASSERT_EQ(ReadBytes(pty.master(), kRun).size(), kRun);
  WriteBytes(pty.master(), {0x04});  // the board's late answer to an earlier frame
  ASSERT_TRUE(PumpUntil(clock, [&] { return line.NextArrival() != kNever; }));
  EXPECT_LT(line.NextArrival(), start + static_cast<Nanos>(kRun) * kChar)
      << "stamped after the run, it would outlive the flush that ends the run";
}

TEST(DeviceLine, APortHeldByAnotherIsRefusedAsInUse) {
  PtyPair pty;
  WallClock clock;
  DeviceLine first(clock);
  ASSERT_TRUE(first.Open(pty.slave_path()).ok);
  DeviceLine second(clock);
  const OpenResult refused = second.Open(pty.slave_path());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, DeviceLine::kInUse);

  // Another program that locks its ports the same way.
  PtyPair other;
  const int holder = open(other.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  DeviceLine third(clock);
  EXPECT_EQ(third.Open(other.slave_path()).reason, DeviceLine::kInUse);
  close(holder);
  EXPECT_TRUE(third.Open(other.slave_path()).ok);
}

TEST(DeviceLine, WhatIsNotASerialDeviceIsRefusedWithTheReason) {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quiv-device-line-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::string plain_file = (directory / "file").string();
  std::fclose(std::fopen(plain_file.c_str(), "w"));
  struct Case {
    std::string path;
    std::string_view reason;
  };
  const Case cases[] = {
      {(directory / "missing").string(), "No such file or directory"},
      {plain_file, "not a terminal device"},
      {directory.string(), "Is a directory"},
      {"/dev/null", "not a terminal device"},
  };
  WallClock clock;
  for (const Case& c : cases) {
    DeviceLine line(clock);
    const OpenResult result = line.Open(c.path);
    EXPECT_FALSE(result.ok) << c.path;
    EXPECT_EQ(result.reason, c.reason) << c.path;
    EXPECT_FALSE(line.up());
  }
  std::filesystem::remove_all(directory);
}

TEST(DeviceLine, APermissionRefusalNamesTheDevicesGroupAndWhatLetsTheUserIn) {
  struct Case {
    const char* what;
    RefusedAccess access;
    std::string_view reason;
  };
  const Case cases[] = {
      {"a user outside the group",
       {.user = "alice", .owner = "root", .group = "dialout", .mode = S_IFCHR | 0660},
       "Permission denied: the device belongs to group dialout; add yourself to it "
       "(sudo adduser alice dialout) and log in again"},
      {"a user added to the group since logging in",
       {.user = "alice", .owner = "root", .group = "dialout", .mode = S_IFCHR | 0660, .listed_in_group = true},
       "Permission denied: the device belongs to group dialout, which alice joined after logging in; "
       "log in again"},
      {"a user in the group",
       {.user = "alice", .owner = "root", .group = "dialout", .mode = S_IFCHR | 0660, .in_group = true},
       "Permission denied, although you are in the device's group dialout"},
      {"a device for its owner alone",
       {.user = "alice", .owner = "root", .group = "root", .mode = S_IFCHR | 0600},
       "Permission denied: the device (owner root, group root, mode 0600) lets no group read and write it"},
      {"a group that may only write",
       {.user = "alice", .owner = "bob", .group = "tty", .mode = S_IFCHR | 0620, .listed_in_group = true},
       "Permission denied: the device (owner bob, group tty, mode 0620) lets no group read and write it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<char, 256> text{};
    EXPECT_EQ(DescribeRefusedAccess(c.access, text), c.reason);
  }
  std::array<char, 18> short_text{};
  EXPECT_EQ(DescribeRefusedAccess(cases[0].access, short_text), "Permission denied");
}

TEST(DeviceLine, ADeviceTheUserMayNotOpenIsRefusedWithItsGroup) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens every device";
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quiv-device-access-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::string closed = (directory / "ttyUSB0").string();
  std::fclose(std::fopen(closed.c_str(), "w"));
  ASSERT_EQ(chmod(closed.c_str(), 0), 0);
  const group* own = getgrgid(getegid());
  ASSERT_NE(own, nullptr);
  WallClock clock;
  DeviceLine line(clock);
  const OpenResult refused = line.Open(closed);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.reason.find(std::string(", group ") + own->gr_name + ", mode 0000)"), std::string_view::npos)
      << refused.reason;
  std::filesystem::remove_all(directory);
}

// The device behind a path that the test re-points: an adapter unplugged
// and plugged in again comes back under its name, as a new pseudo-terminal does here.
class VanishingDevice : public ::testing::Test {
 protected:
  VanishingDevice() {
    std::filesystem::create_directories(directory_);
    PointAt(first_);
  }
  ~VanishingDevice() override { std::filesystem::remove_all(directory_); }

  void PointAt(const PtyPair& pty) {
    const std::filesystem::path fresh = directory_ / "fresh";
    std::filesystem::create_symlink(pty.slave_path(), fresh);
    std::filesystem::rename(fresh, path_);
  }

  const std::filesystem::path directory_ =
      std::filesystem::temp_directory_path() / ("quiv-vanishing-" + std::to_string(getpid()));
  const std::string path_ = (directory_ / "ttyUSB0").string();
  PtyPair first_;
  WallClock clock_;
  DeviceLine line_{clock_};
};

TEST_F(VanishingDevice, ReadsAsSilenceAndComesBackAtMostOnceASecond) {
  ASSERT_TRUE(line_.Open(path_).ok);
  line_.Configure(k9600_8N2);
  line_.Send('a', clock_.Now());
  EXPECT_EQ(ReadBytes(first_.master(), 1), std::vector<uint8_t>{'a'});

  const Nanos before = clock_.Now();
  first_.CloseMaster();
  ASSERT_TRUE(PumpUntil(clock_, [&] { return !line_.up(); }));
  const Nanos gone = clock_.Now();
  EXPECT_EQ(line_.NextArrival(), kNever);

  PtyPair second;
  PointAt(second);
  // Too soon after it went: the byte is lost and the device not yet looked for.
  line_.Send('b', before + StreamLine::kRetryInterval / 2);
  EXPECT_FALSE(line_.up());
  // A second later it is opened again, set up as the UART was, and carries bytes.
  line_.Send('c', gone + 2 * StreamLine::kRetryInterval);
  ASSERT_TRUE(line_.up());
  EXPECT_EQ(ReadBytes(second.master(), 1), std::vector<uint8_t>{'c'});
  EXPECT_EQ(ReadWhatIsThere(second.master()), std::vector<uint8_t>{});
  EXPECT_EQ(cfgetospeed(&line_.tty().current()), B9600);
  EXPECT_NE(line_.tty().current().c_cflag & CSTOPB, 0u);
  WriteBytes(second.master(), {0x5A});
  EXPECT_EQ(TakeBytes(clock_, line_, 1), std::vector<uint8_t>{0x5A});
}

TEST_F(VanishingDevice, StaysSilentWhileThePathLeadsNowhere) {
  ASSERT_TRUE(line_.Open(path_).ok);
  first_.CloseMaster();
  ASSERT_TRUE(PumpUntil(clock_, [&] { return !line_.up(); }));
  // The pseudo-terminal is gone with its master; the link points at nothing.
  for (int second = 2; second < 6; ++second) {
    line_.Send('x', clock_.Now() + second * StreamLine::kRetryInterval);
    EXPECT_FALSE(line_.up());
  }
}

// A shell's terminal window is a pty that its session has for its
// controlling terminal: the board's line never takes it, whatever names it.
TEST(DeviceLine, AnotherSessionsTerminalIsRefusedAndLeftAsItWas) {
  PtyPair pty;
  Observer observer(pty.slave_path());
  const termios before = observer.Read();
  SessionOnPty session(pty);
  WallClock clock;
  DeviceLine line(clock);
  const OpenResult refused = line.Open(pty.slave_path());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, DeviceLine::kOtherTerminal);
  EXPECT_EQ(observer.Read().c_lflag, before.c_lflag);
  EXPECT_EQ(observer.Speed(), cfgetospeed(&before));

  // Once the session has ended the pty is nobody's terminal.
  session.End();
  EXPECT_TRUE(line.Open(pty.slave_path()).ok);
}

// After the board's pty has gone, what the path leads to next: a pty is
// opened again only through a link made again since, and only when it is no
// session's terminal. A pty that is not opened is left as it was.
TEST(DeviceLine, APtyIsOpenedAgainOnlyThroughALinkMadeAgainSinceTheDrop) {
  struct Case {
    const char* what;
    bool through_inner_link;  // the path leads to the pty through a second link
    bool remade_at_path;      // the link at the path is made again, at the next pty
    bool next_is_a_session;   // the next pty is another session's terminal
    bool opened;
  };
  const Case cases[] = {
      {"a link made again at the restarted board's pty", false, true, false, true},
      {"a link left behind, whose way now leads to another pty", true, false, false, false},
      {"a link made again at another session's terminal", false, true, true, false},
  };
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quiv-reopen-" + std::to_string(getpid()));
  const std::filesystem::path path = directory / "board";
  const std::filesystem::path inner = directory / "inner";
  const auto point = [&](const std::filesystem::path& link, const std::string& target) {
    const std::filesystem::path fresh = directory / "fresh";
    std::filesystem::create_symlink(target, fresh);
    std::filesystem::rename(fresh, link);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    PtyPair first;
    if (c.through_inner_link) {
      point(inner, first.slave_path());
      point(path, inner.string());
    } else {
      point(path, first.slave_path());
    }
    WallClock clock;
    DeviceLine line(clock);
    ASSERT_TRUE(line.Open(path.string()).ok);
    line.Configure(k9600_8N2);
    first.CloseMaster();
    ASSERT_TRUE(PumpUntil(clock, [&] { return !line.up(); }));

    PtyPair next;
    Observer observer(next.slave_path());
    const termios before = observer.Read();
    std::optional<SessionOnPty> session;
    if (c.next_is_a_session) session.emplace(next);
    point(c.remade_at_path ? path : inner, next.slave_path());
    line.Send('x', clock.Now() + 2 * StreamLine::kRetryInterval);
    EXPECT_EQ(line.up(), c.opened);
    if (c.opened) {
      EXPECT_EQ(ReadBytes(next.master(), 1), std::vector<uint8_t>{'x'});
    } else {
      EXPECT_EQ(ReadWhatIsThere(next.master()), std::vector<uint8_t>{});
      EXPECT_EQ(observer.Read().c_lflag, before.c_lflag);
    }
  }
  std::filesystem::remove_all(directory);
}

// The number of a pty that has gone is the next one's: named by that number
// (/dev/pts/N), the board's line stays down rather than take whoever has it.
TEST(DeviceLine, APtyNamedByItsNumberIsNotOpenedAgainWhenTheNumberIsReused) {
  auto first = std::make_unique<PtyPair>();
  const std::string path = first->slave_path();
  WallClock clock;
  DeviceLine line(clock);
  ASSERT_TRUE(line.Open(path).ok);
  line.Configure(k9600_8N2);
  first->CloseMaster();
  ASSERT_TRUE(PumpUntil(clock, [&] { return !line.up(); }));
  first.reset();

  // A new pty gets the lowest free number: most likely the one just freed,
  // unless another program on the machine took it first.
  std::vector<std::unique_ptr<PtyPair>> later;
  while (later.size() < 16 && (later.empty() || later.back()->slave_path() != path)) {
    later.push_back(std::make_unique<PtyPair>());
  }
  const bool reused = later.back()->slave_path() == path;
  std::optional<Observer> observer;
  termios before{};
  if (reused) {
    observer.emplace(path);
    before = observer->Read();
  }
  for (int second = 2; second < 5; ++second) {
    line.Send('x', clock.Now() + second * StreamLine::kRetryInterval);
    EXPECT_FALSE(line.up());
  }
  if (reused) {
    EXPECT_EQ(ReadWhatIsThere(later.back()->master()), std::vector<uint8_t>{});
    EXPECT_EQ(observer->Read().c_lflag, before.c_lflag);
  }
}

TEST(DeviceLine, BytesTheDeviceCannotTakeYetWaitAndKeepTheirOrder) {
  PtyPair pty;
  WallClock clock;
  DeviceLine line(clock);
  ASSERT_TRUE(line.Open(pty.slave_path()).ok);
  line.Configure(k9600_8N2);
  // Nobody reads the master: the device's buffer fills and bytes start to wait.
  std::vector<uint8_t> sent;
  while (line.bytes_waiting_to_send() == 0 && sent.size() < 1'000'000) {
    sent.push_back(static_cast<uint8_t>(sent.size() * 7));
    line.Send(sent.back(), clock.Now());
  }
  ASSERT_GT(line.bytes_waiting_to_send(), 0u);
  for (int i = 0; i < 100; ++i) {
    sent.push_back(static_cast<uint8_t>(sent.size() * 7));
    line.Send(sent.back(), clock.Now());
  }
  EXPECT_EQ(line.bytes_waiting_to_send(), 101u);

  // Once the far end reads, the next byte sent takes the waiting ones along.
  std::vector<uint8_t> got = ReadBytes(pty.master(), sent.size() - 101);
  sent.push_back(0xEE);
  line.Send(0xEE, clock.Now());
  const std::vector<uint8_t> rest = ReadBytes(pty.master(), 102);
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(line.bytes_waiting_to_send(), 0u);
  EXPECT_EQ(got, sent);
}

// The wall as a test sets it, for the tests of what a far end faster than the
// line keeps: what is kept then follows the times the test sets, not the machine.
Nanos g_wall = 1'000 * kSecond;
Nanos TestWall() { return g_wall; }

// A line on a pty at 9600 8N2 on the test's wall, and a UART taking what it
// keeps: one byte a character time, once it has arrived.
class LineOnTestWall {
 public:
  struct Landed {
    uint8_t byte;
    Nanos time;
    bool lost_before;
  };

  LineOnTestWall() {
    ok = line.Open(pty.slave_path()).ok;
    line.Configure(k9600_8N2);
    fcntl(pty.master(), F_SETFL, fcntl(pty.master(), F_GETFL) | O_NONBLOCK);
  }

  // The PC sleeps through `time`, and the wall moves on with it.
  void SleepFor(Nanos time) {
    const Nanos due = clock.Now() + time;
    g_wall += time;
    clock.SleepUntil(due);
  }
  // The process is stopped for `time`: the wall moves on, the PC's time does not.
  void StoppedFor(Nanos time) {
    g_wall += time;
    clock.SleepUntil(clock.Now());
  }
  // The far end sends `bytes`, and the line has read them all, kept or lost,
  // before the wall moves on: the pty hands them over at its own pace.
  void FarEndSends(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(pty.master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const std::size_t before = line.bytes_waiting_for_uart() + line.bytes_lost();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing::kPatienceMs);
    while (line.bytes_waiting_for_uart() + line.bytes_lost() - before < bytes.size()) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the pty never handed the bytes over";
      line.Service(POLLIN);
      std::this_thread::yield();
    }
  }
  // The UART takes what has arrived by now.
  void Land() {
    while (line.NextArrival() != kNever) {
      const Nanos at = std::max(line.NextArrival(), next_landing_);
      if (at > clock.Now()) return;
      const uint8_t byte = line.TakeArrival();
      landed.push_back({byte, at, line.LostBeforeLastArrival()});
      next_landing_ = at + kChar;
    }
  }

  PtyPair pty;
  WallClock clock{&TestWall};
  DeviceLine line{clock};
  bool ok = false;
  std::vector<Landed> landed;

 private:
  Nanos next_landing_ = 0;
};

std::vector<uint8_t> BytesOf(const std::vector<LineOnTestWall::Landed>& landed) {
  std::vector<uint8_t> bytes;
  for (const auto& l : landed) bytes.push_back(l.byte);
  return bytes;
}

std::vector<uint8_t> Numbered(std::size_t count, std::size_t from = 0) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((from + i) * 13 + (from + i) / 256);
  return bytes;
}

TEST(DeviceLine, ABurstAUartAndItsDriverHoldIsHeardWholeAndWhatComesFasterIsLost) {
  LineOnTestWall far;
  ASSERT_TRUE(far.ok);
  const std::vector<uint8_t> burst = Numbered(StreamLine::kBurst);
  far.FarEndSends(burst);
  far.FarEndSends(Numbered(100, 5000));  // at the same moment: faster than any line
  EXPECT_EQ(far.line.bytes_lost(), 100u);
  // Ten character times later the line has carried room for ten more.
  far.SleepFor(10 * kChar);
  const std::vector<uint8_t> after = Numbered(10, 9000);
  far.FarEndSends(after);
  EXPECT_EQ(far.line.bytes_lost(), 100u);

  far.SleepFor(kSecond);
  far.Land();
  std::vector<uint8_t> heard = burst;
  heard.insert(heard.end(), after.begin(), after.end());
  ASSERT_EQ(BytesOf(far.landed), heard);
  for (std::size_t i = 0; i < far.landed.size(); ++i) {
    EXPECT_EQ(far.landed[i].lost_before, i == burst.size()) << "the UART is told of the loss ahead of byte " << i;
  }
}

// A bridge floods for 10 s at a hundred times the line's rate, then the
// board answers: quiv hears it within a second, not after the flood's backlog.
TEST(DeviceLine, TheBoardIsHeardWithinASecondOfAFloodsEnd) {
  LineOnTestWall far;
  ASSERT_TRUE(far.ok);
  constexpr Nanos kStep = 10 * kMillisecond;
  for (Nanos t = 0; t < 10 * kSecond; t += kStep) {
    far.FarEndSends(std::vector<uint8_t>(1000, 0x55));
    far.SleepFor(kStep);
    far.Land();
  }
  const Nanos flood_ended = far.clock.Now();
  far.FarEndSends({0x06});
  for (int i = 0; i < 200 && (far.landed.empty() || far.landed.back().byte != 0x06); ++i) {
    far.SleepFor(kStep);
    far.Land();
  }
  ASSERT_EQ(far.landed.back().byte, 0x06);
  EXPECT_LE(far.landed.back().time, flood_ended + kSecond);
  EXPECT_GT(far.line.bytes_lost(), 900'000u);
  // What was kept came at the line's rate, a burst of the UART's and its driver's at most ahead.
  EXPECT_LE(far.landed.size(), 10 * kSecond / kChar + StreamLine::kBurst + 1);
}

// Stopped for 3 s (SIGSTOP, a suspended laptop) while the board went on
// sending at the line's rate: everything it sent is heard, so that a
// download under way carries on.
TEST(DeviceLine, WhatTheFarEndSentWhileTheProcessWasStoppedIsHeardWhole) {
  LineOnTestWall far;
  ASSERT_TRUE(far.ok);
  far.StoppedFor(3 * kSecond);
  const std::vector<uint8_t> sent = Numbered(3 * kSecond / kChar);
  far.FarEndSends(sent);
  EXPECT_EQ(far.line.bytes_lost(), 0u);
  far.SleepFor(4 * kSecond);
  far.Land();
  EXPECT_EQ(BytesOf(far.landed), sent);
}

}  // namespace
}  // namespace platform
