// quiv-board as a child process for end-to-end tests: started with its
// options, its first line read, stopped as a user would stop it. Waits have a
// generous patience; nothing here measures speed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/patient_read.h"

namespace test_support {

class BoardProgram {
 public:
  // `program`: the path of quiv-board. `quiet`: what it says on stderr (a
  // sanitizer's report of a fault sent from outside) goes nowhere.
  BoardProgram(std::string program, std::vector<std::string> args, bool quiet = false) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      if (quiet) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDERR_FILENO);
      }
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv{program.data()};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    stdout_ = out[0];
  }
  ~BoardProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }
  BoardProgram(const BoardProgram&) = delete;
  BoardProgram& operator=(const BoardProgram&) = delete;

  // The next line it printed, without its newline.
  std::string ReadLine() {
    std::string line;
    for (;;) {
      const std::vector<uint8_t> byte = ReadBytesPatiently(stdout_, 1);
      if (byte.empty() || byte[0] == '\n') return line;
      line += static_cast<char>(byte[0]);
    }
  }
  // The rest of its first line after `prefix`, or empty.
  std::string BannerAfter(const std::string& prefix) {
    const std::string line = ReadLine();
    return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string{};
  }

  void Signal(int signal_number) { kill(pid_, signal_number); }

  // Stops it as a user would; returns its exit status.
  int Stop(int signal_number) {
    kill(pid_, signal_number);
    return Wait();
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
};

}  // namespace test_support
