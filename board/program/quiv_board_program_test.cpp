// The quiv-board program end to end: started as a process, spoken to through
// its pseudo-terminal with real termios, or through its TCP port.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/board_program.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_support::BoardProgram;

std::vector<uint8_t> ReadBytes(int fd, size_t count) { return test_support::ReadBytesPatiently(fd, count); }

// A failed ASSERT in a helper returns from the helper alone, so the calling test still goes on to
// its next read after a short write.
void WriteBytes(int fd, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Raw mode matters on this side too: a terminal's usual settings turn a received 0x0D into a
// newline, hold input until a line is complete and echo it. O_NOCTTY keeps the pty from becoming
// the test's controlling terminal. A failed open comes back as a negative descriptor for the
// caller to check.
int OpenRawLine(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return fd;
  termios mode{};
  tcgetattr(fd, &mode);
  cfmakeraw(&mode);
  mode.c_cflag |= CSTOPB | CLOCAL | CREAD;
  cfsetispeed(&mode, B9600);
  cfsetospeed(&mode, B9600);
  tcsetattr(fd, TCSANOW, &mode);
  return fd;
}

// These must match the program's printed text exactly, because the tests cut them off and use the
// rest as the path or the port number.
const std::string kServingOn = "quiv-board: serving on ";
const std::string kListeningOn = "quiv-board: listening on 127.0.0.1:";

TEST(QuivBoardProgram, AnswersOnItsPseudoTerminalAcrossReopens) {
  BoardProgram program(QUIV_BOARD_PROGRAM, {"--status=5A"});
  const std::string banner = program.ReadLine();
  ASSERT_TRUE(banner.starts_with(kServingOn)) << banner;
  const std::string path = banner.substr(kServingOn.size());

  int line = OpenRawLine(path);
  ASSERT_GE(line, 0) << path;
  // A status poll is answered with the bare status byte, here the 5A given at the start.
  WriteBytes(line, {';', 0x0D});
  EXPECT_EQ(ReadBytes(line, 1), std::vector<uint8_t>{0x5A});
  close(line);

  // The PC side may close the line and open it again.
  line = OpenRawLine(path);
  ASSERT_GE(line, 0);
  // The address travels low byte first, 0x1000, and so does the length, 3. After the CR come the
  // data and their XOR: 01 ^ 02 ^ 04 = 07. The board answers with an ACK, 06.
  WriteBytes(line, {'3', 0x00, 0x10, 0x03, 0x00, 0x0D, 0x01, 0x02, 0x04, 0x07});
  EXPECT_EQ(ReadBytes(line, 1), std::vector<uint8_t>{0x06});
  // Reading back three bytes yields four, the data followed by the checksum. It also shows that
  // the memory outlives the closing of the line.
  WriteBytes(line, {'1', 0x00, 0x10, 0x03, 0x00, 0x0D});
  EXPECT_EQ(ReadBytes(line, 4), (std::vector<uint8_t>{0x01, 0x02, 0x04, 0x07}));
  close(line);

  const int status = program.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(QuivBoardProgram, AnswersOneTcpClientAfterAnother) {
  // Port 0 takes any free port, so the test cannot collide with one in use; the real number is
  // read from the banner.
  BoardProgram program(QUIV_BOARD_PROGRAM, {"--tcp=0", "--status=0x24"});
  const std::string banner = program.ReadLine();
  ASSERT_TRUE(banner.starts_with(kListeningOn)) << banner;
  const int port = std::stoi(banner.substr(kListeningOn.size()));

  // The second client connects after the first has closed, so its answer shows that the program
  // went back to listening.
  for (int client = 0; client < 2; ++client) {
    const int line = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(line, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    WriteBytes(line, {';', 0x0D});
    EXPECT_EQ(ReadBytes(line, 1), std::vector<uint8_t>{0x24}) << client;
    close(line);
  }

  const int status = program.Stop(SIGINT);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Returns -1 when the connection fails, which callers test before they use the line.
int ConnectTo(const std::string& banner) {
  const int line = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(banner.substr(kListeningOn.size()))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(line, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? line : -1;
}

// A program memory write frame with its checksum.
std::vector<uint8_t> WriteFrame(uint16_t address, const std::vector<uint8_t>& data) {
  // The high byte of the length is fixed at 0, so a frame from here carries at most 255 bytes of
  // data.
  std::vector<uint8_t> frame = {'3', static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(data.size()), 0x00, 0x0D};
  uint8_t checksum = 0;
  for (uint8_t byte : data) checksum ^= byte;
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(checksum);
  return frame;
}

// What a line about the console says, without "quiv-board: 1.2 s: ".
std::string Said(const std::string& line) {
  // The 4 skips " s: " itself. A line without that mark comes back in parentheses, so it cannot
  // equal an expected text by chance and a failure shows it whole.
  const size_t at = line.find(" s: ");
  return at == std::string::npos ? "(" + line + ")" : line.substr(at + 4);
}

TEST(QuivBoardProgram, SaysWhatTheConsoleDoesAndTakesAResetFromSigusr2) {
  BoardProgram program(QUIV_BOARD_PROGRAM, {"--tcp=0"});
  const std::string banner = program.ReadLine();
  ASSERT_TRUE(banner.starts_with(kListeningOn)) << banner;
  const int line = ConnectTo(banner);
  ASSERT_GE(line, 0);

  // 8000: INX; BRK, and the reset vector on it; then the status as F1 leaves it.
  WriteBytes(line, WriteFrame(0x0000, {0xE8, 0x00, 0x00}));
  // Program address 7FFC is FFFC to the processor, its reset vector, and 00 80 read low byte first
  // is 8000.
  WriteBytes(line, WriteFrame(0x7FFC, {0x00, 0x80}));
  // One ACK for each of the two frames.
  EXPECT_EQ(ReadBytes(line, 2), (std::vector<uint8_t>{0x06, 0x06}));
  // Setting the status is enough to reset the console, with no signal sent; the line read next
  // reports it.
  WriteBytes(line, {':', 0x04, 0x0D});
  const std::string held = "reset with status 04: the debug monitor takes the console, the program held at 8000";
  EXPECT_EQ(Said(program.ReadLine()), held);
  // The status is still 04, so a reset by signal has to report the same words.
  program.Signal(SIGUSR2);
  EXPECT_EQ(Said(program.ReadLine()), held);

  // Go, through the debug mailbox.
  std::vector<uint8_t> go(25);
  // The mailbox spans FFE0 to FFF8, which is 25 bytes, and sits at 7FE0 in bank 0. Offsets 0x10
  // and 0x11 are therefore FFF0 and FFF1, and the other bytes stay zero.
  go[0x10] = 0x55;
  go[0x11] = 0xAA;
  WriteBytes(line, WriteFrame(0x7FE0, go));
  EXPECT_EQ(ReadBytes(line, 1), std::vector<uint8_t>{0x06});
  EXPECT_EQ(Said(program.ReadLine()), "the program runs from 8000");
  EXPECT_EQ(Said(program.ReadLine()), "the program stopped at the BRK at 8001");
  WriteBytes(line, {';', 0x0D});
  // After the stop the status holds 0x10 besides the 0x04 set earlier.
  EXPECT_EQ(ReadBytes(line, 1), std::vector<uint8_t>{0x14});
  close(line);

  const int status = program.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A --link left behind points at a pty number that the next terminal window
// gets: every signal that ends quiv-board (SIGKILL apart) removes it. Those
// asked for from outside end it cleanly; a crash's goes on as it would.
TEST(QuivBoardProgram, EverySignalThatEndsItRemovesItsLink) {
  struct Case {
    const char* what;
    int signal_number;
    bool clean_end;  // exit code 0; else it ends as the signal (or a sanitizer) ends it
  };
  const Case cases[] = {
      {"SIGHUP, its terminal window closed", SIGHUP, true},
      {"SIGINT", SIGINT, true},
      {"SIGTERM", SIGTERM, true},
      {"SIGALRM", SIGALRM, true},
      {"SIGVTALRM", SIGVTALRM, true},
      {"SIGPROF", SIGPROF, true},
      {"SIGXCPU", SIGXCPU, true},
      {"SIGXFSZ", SIGXFSZ, true},
      {"SIGIO", SIGIO, true},
      {"SIGPWR", SIGPWR, true},
      {"SIGSTKFLT", SIGSTKFLT, true},
      {"SIGRTMIN", SIGRTMIN, true},
      {"SIGRTMAX", SIGRTMAX, true},
      {"SIGQUIT, which dumps core", SIGQUIT, false},
      {"SIGILL", SIGILL, false},
      {"SIGTRAP", SIGTRAP, false},
      {"SIGABRT", SIGABRT, false},
      {"SIGBUS", SIGBUS, false},
      {"SIGFPE", SIGFPE, false},
      {"SIGSEGV", SIGSEGV, false},
      {"SIGSYS", SIGSYS, false},
  };
  // The dumps of the crash signals are of no use here.
  const rlimit no_core{0, 0};
  // Child processes inherit the limit, so it covers each program started below.
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  // The process id keeps test runs at the same time out of each other's directory.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quiv-board-link-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::string link = (directory / "board").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardProgram program(QUIV_BOARD_PROGRAM, {"--link=" + link}, true);
    ASSERT_TRUE(program.ReadLine().starts_with(kServingOn));
    ASSERT_EQ(program.ReadLine(), "quiv-board: linked at " + link);
    struct stat made;
    // lstat looks at the link itself, not at the pty behind it. Without this check, its absence
    // after the signal would prove nothing.
    ASSERT_EQ(lstat(link.c_str(), &made), 0);

    const int status = program.Stop(c.signal_number);
    if (c.clean_end) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      // A crash may show as death by a signal or as a non-zero exit code; exit code 0 alone is
      // wrong here.
      EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a crash passed for a clean end";
    }
    struct stat left;
    EXPECT_NE(lstat(link.c_str(), &left), 0) << "the link was left behind";
    // The expectation above does not stop the loop, so a link left by one case is cleared before
    // the next.
    std::filesystem::remove(link);
  }
  std::filesystem::remove_all(directory);
}

TEST(QuivBoardProgram, ExplainsItselfAndRefusesUnknownOptions) {
  {
    BoardProgram program(QUIV_BOARD_PROGRAM, {"--help"});
    EXPECT_TRUE(program.ReadLine().starts_with("usage: quiv-board"));
    const int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Three ways to be refused: an unknown option, a value of 511 that does not fit the status byte,
  // and a port without digits.
  for (const char* wrong : {"--baud=9600", "--status=1FF", "--tcp=http"}) {
    BoardProgram program(QUIV_BOARD_PROGRAM, {wrong});
    // The complaint goes to stderr and nothing is served, so there is no banner to read.
    EXPECT_EQ(program.ReadLine(), "") << wrong;
    const int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << wrong;
  }
}

TEST(QuivBoardProgram, WritesTheConsolesPictureBeforeItServesAndRefusesAFileItCannotWrite) {
  // An array rather than a pointer to a literal, since mkdtemp writes the final name into it.
  char pattern[] = "/tmp/quiv-board-screen-XXXXXX";
  const std::string directory = mkdtemp(pattern);
  const std::string picture = directory + "/console.png";
  {
    BoardProgram program(QUIV_BOARD_PROGRAM, {"--screen=" + picture});
    // The file is opened only after the banner has been read, so finding it proves that the first
    // picture came before serving.
    ASSERT_TRUE(program.ReadLine().starts_with(kServingOn));
    const int file = open(picture.c_str(), O_RDONLY);
    ASSERT_GE(file, 0) << "written before the line is served";
    std::vector<uint8_t> magic(8);
    EXPECT_EQ(read(file, magic.data(), magic.size()), 8);
    close(file);
    // The eight-byte signature that starts a PNG file.
    EXPECT_EQ(magic, (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    const int status = program.Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  {
    // The parent directory does not exist, so the first picture cannot be written and the program
    // ends with code 2 before any banner.
    BoardProgram program(QUIV_BOARD_PROGRAM, {"--screen=" + directory + "/missing/console.png"});
    EXPECT_EQ(program.ReadLine(), "");
    const int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  }
  // The picture goes first because rmdir removes only an empty directory.
  unlink(picture.c_str());
  rmdir(directory.c_str());
}

}  // namespace
